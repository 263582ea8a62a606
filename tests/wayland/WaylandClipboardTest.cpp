// Without wl-clipboard installed, a copy is not confirmed (the caller then
// shows the link) and one line on standard error names the package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/wayland/WaylandClipboard.h"
#include "tests/fixtures/ScratchFolder.h"

TEST(WaylandClipboard, MissingToolIsNamedOnceAndTheCopyNotConfirmed)
{
    ScratchFolder empty;
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", empty.path().c_str(), 1);
    testing::internal::CaptureStderr();
    const bool copied = copyThroughWlClipboard(QStringLiteral("https://example.invalid/a.jpg"), 1000);
    const std::string said = testing::internal::GetCapturedStderr();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(copied);
    EXPECT_EQ(said, "Tarnwick: wl-copy cannot be run (is wl-clipboard installed?); the link is shown instead\n");
}
