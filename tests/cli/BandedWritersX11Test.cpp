// The banded writers against the whole-image path on the same screen: the
// same bytes, BMP and JPEG, whatever the band height and wherever the cursor
// falls (across a band's edge, partly off the image).
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "capture/BandedWriters.h"
#include "capture/ImageFiles.h"
#include "capture/JpegEncoder.h"
#include "settings/Options.h"
#include "tests/cli/CliPictures.h"
#include "tests/fixtures/ScratchFolder.h"
#include "tests/fixtures/TestScreen.h"
#include "tests/fixtures/X11Probe.h"

namespace {

// Each case sets the pointer, then makes one GrabPlan and one Image of the same area. The plan
// goes through banded, which gathers in memory what the writer hands its sink; the image goes
// through whole, which writes a file and reads it back. Both helpers must keep the same JPEG
// quality, 80, and the screen must stay still in between, or the bytes differ for reasons other
// than banding. The second test expects an oversized picture to throw before the sink is called.
std::vector<uint8_t> banded(bool bmp, const GrabPlan& plan, int32_t bandRows)
{
    std::vector<uint8_t> bytes;
    const FileSink sink = [&](std::vector<iovec>& pieces) {
        for (const iovec& p : pieces)
            bytes.insert(bytes.end(), static_cast<uint8_t*>(p.iov_base), static_cast<uint8_t*>(p.iov_base) + p.iov_len);
    };
    if (bmp)
        writeBandedBmp(plan, testScreen(), sink, bandRows);
    else
        writeBandedJpeg(plan, 80, testScreen(), sink, bandRows);
    return bytes;
}

std::vector<uint8_t> whole(bool bmp, const Image& image)
{
    ScratchFolder dir;
    const std::string file = dir / "whole";
    if (bmp)
        writeBmpFile(image, file);
    else
        writeJpegFile(image, 80, file);
    return readBytes(file);
}

TEST(BandedWritersX11Test, SameBytesAsTheWholeImage)
{
    X11Probe x;
    x.setRootPicture(desktop);
    // The hot spot puts the picture 3 columns left of the pointer and 5 rows above it: at (100,
    // 30) it covers rows 25 to 40, so 7-row bands cut it at 28 and 35. At (w - 2, h - 2) only 5
    // columns and 7 rows stay on the screen.
    x.setRootCursor(16, 3, 5, 0xFFFF, 0, 0);
    const int w = x.width(), h = x.height();
    Options settings;
    settings.drawCursor = true;

    struct Case {
        const char* name;
        int pointerX, pointerY;
        bool rect;
        ScreenRect r;  // for rect
    };
    const Case cases[] = {
        {"screen, cursor across the first band's edge", 100, 30, false, {}},
        {"screen, cursor in the corner, partly off", w - 2, h - 2, false, {}},
        {"screen, cursor at the top-left, partly off", 1, 2, false, {}},
        {"rect partly off the screen", 20, h - 40, true, {-50, h - 100, 300, 300}},
        {"rect with the cursor outside it", 900, 500, true, {10, 10, 77, 45}},
        {"empty rect", 5, 5, true, {10, 10, 0, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        x.movePointer(c.pointerX, c.pointerY);
        const GrabPlan plan = c.rect ? planRect(c.r.left, c.r.top, c.r.width, c.r.height, settings, testScreen())
                                     : planScreen(false, settings, testScreen());
        Image image;
        if (c.rect)
            grabRect(c.r.left, c.r.top, c.r.width, c.r.height, settings, testScreen(), image);
        else
            grabScreen(false, settings, testScreen(), image);
        for (bool bmp : {true, false}) {
            const std::vector<uint8_t> wholeFile = whole(bmp, image);
            // A BMP's two headers take 54 bytes, so more than that means there are pixels too. The
            // rect of width 0 has none and is exempt.
            if (!c.rect || c.r.width > 0) {
                ASSERT_GT(wholeFile.size(), 54u);
            }
            // 7 rows do not line up with JPEG's 8-row blocks, and 100000 exceeds any X screen's
            // height, so the whole picture is one band.
            for (int32_t rows : {1, 7, kBandRows, 100000}) {
                SCOPED_TRACE(std::string(bmp ? "bmp" : "jpeg") + ", rows per band " + std::to_string(rows));
                EXPECT_TRUE(banded(bmp, plan, rows) == wholeFile);
            }
        }
    }
}

TEST(BandedWritersX11Test, PictureTooLargeIsRefusedBeforeAnyByte)
{
    X11Probe x;
    Options settings;
    // This is outside the try, so planning must accept the size and leave the refusal to the
    // writers. 100000 a side is beyond JPEG's limit of 65535, and the 10^10 pixels overflow BMP's
    // 32-bit size field.
    const GrabPlan plan = planRect(0, 0, 100000, 100000, settings, testScreen());
    for (bool bmp : {true, false}) {
        bool wrote = false;
        const FileSink sink = [&](std::vector<iovec>&) { wrote = true; };
        try {
            if (bmp)
                writeBandedBmp(plan, testScreen(), sink);
            else
                writeBandedJpeg(plan, 80, testScreen(), sink);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Out of system resources");
        }
        EXPECT_FALSE(wrote);
    }
}

}  // namespace
