// Loading and saving a very large config.ini: the heap the program takes
// for it stays about the file's size (it once took thirty times that), and
// every line it does not own survives the save. The heap is counted by this
// program's own operator new, so the figure is exact, not timed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

#include "settings/SettingsFile.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

std::atomic<std::size_t> gInUse{0}, gPeak{0};

void count(std::ptrdiff_t delta)
{
    const std::size_t now = gInUse += std::size_t(delta);
    std::size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {}
}

// Heap taken by `body` at its peak, above what was in use before it.
template <typename F>
std::size_t peakHeapOf(F body)
{
    const std::size_t before = gInUse.load();
    gPeak = before;
    body();
    return gPeak.load() - before;
}

}  // namespace

void* operator new(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    count(std::ptrdiff_t(::malloc_usable_size(p)));
    return p;
}
void operator delete(void* p) noexcept
{
    if (!p) return;
    count(-std::ptrdiff_t(::malloc_usable_size(p)));
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    operator delete(p);
}

namespace {

TEST(SettingsMemory, AHugeFileCostsAboutItsSizeAndKeepsItsLines)
{
    ScratchFolder dir;
    const std::string ini = dir / "config.ini";
    // 24 MB of short foreign lines (the costly shape: many lines), with the
    // program's own keys among them and CR LF ends.
    std::string text = "[settings]\r\nscreendir=/shots/\r\nserver=1\r\n[mine]\r\n";
    std::string foreign;
    for (int i = 0; text.size() + foreign.size() < 24u << 20; ++i)
        foreign += "k" + std::to_string(i) + "=v\r\n; note\r\n";
    text += foreign + "[rect]\r\nx=12\r\n";
    writeFile(ini, text);
    const std::size_t size = text.size();
    const std::size_t bound = size + size / 4 + (1u << 20);

    Options s;
    const std::size_t loading = peakHeapOf([&] { s = loadOptions(ini); });
    EXPECT_LT(loading, bound) << "loading took " << loading << " bytes for a file of " << size;
    EXPECT_EQ(s.screenDir, "/shots/");
    EXPECT_EQ(s.rectX, "12");

    s.rectX = "34";
    const std::size_t saving = peakHeapOf([&] { saveOptions(s, ini); });
    EXPECT_LT(saving, bound) << "saving took " << saving << " bytes for a file of " << size;

    const std::string saved = readFile(ini);
    std::string foreignLf = foreign;
    std::erase(foreignLf, '\r');
    EXPECT_NE(saved.find("[mine]\n" + foreignLf + "[rect]\nx=34\n"), std::string::npos)
        << "foreign lines lost or moved";
}

}  // namespace
