// libFuzzer target for reading sway's window tree (the JSON of GET_TREE)
// and its output list (GET_OUTPUTS), from the same text. Any text gives a
// rectangle or none, never a crash, and a rectangle is never empty; every
// output read has a rectangle that is not empty. The first four
// bytes pick the picture's size (the layout is mapped onto it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/wayland/SwayIpc.h"

namespace {

void Check(bool ok)
{
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4) return 0;
    const ScreenRect picture{0, 0, 1 + (data[0] | data[1] << 8), 1 + (data[2] | data[3] << 8)};
    const std::string_view json(reinterpret_cast<const char*>(data) + 4, size - 4);
    if (const auto r = focusedWindowInTree(json, picture)) Check(r->width > 0 && r->height > 0);
    for (const OutputPlace& o : outputsInReply(json)) Check(!o.layout.empty());
    return 0;
}
