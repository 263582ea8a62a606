/*
 * Builds small BMP and JPEG headers in memory, writes each to a scratch file and checks the
 * format, byte count and dimensions that readPictureFacts finds there. A file that is cut short or
 * of neither format still gives its byte count, with zero dimensions.
 */
#include <gtest/gtest.h>

#include "history/PictureFacts.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

std::string le32(int v)
{
    // Least significant byte first: 1920 is 0x780 and gives 80 07 00 00. The cast to unsigned
    // keeps the shift plain for a negative height, so -200 gives 38 FF FF FF.
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = char((unsigned(v) >> (8 * i)) & 0xFF);
    return s;
}

std::string bmpHeader(int width, int height)
{
    // Width lands at offset 18, height at 22, and the header is 54 bytes long.
    return "BM" + std::string(16, '\0') + le32(width) + le32(height) + std::string(28, '\0');
}

// SOI, an APP0 segment to skip, then the frame with the size.
std::string jpegHeader(int width, int height, unsigned char frame = 0xC0)
{
    std::string s = "\xFF\xD8\xFF\xE0";
    // The length is passed because the literal starts with a zero byte. The 6 counts its own two
    // bytes and "JFIF".
    s += std::string("\x00\x06", 2) + "JFIF";
    s += "\xFF";
    s += char(frame);
    s += std::string("\x00\x0B\x08", 3);
    // JPEG stores the height before the width, high byte first: 768 is 03 00.
    s += char(height >> 8);
    s += char(height & 0xFF);
    s += char(width >> 8);
    s += char(width & 0xFF);
    s += std::string("\x01\x01\x11\x00", 4);
    return s;
}

}  // namespace

TEST(PictureFacts, ReadsFormatSizeAndDimensionsFromTheHeader)
{
    struct Case {
        const char* name;
        std::string bytes;
        const char* format;
        int width, height;
    };
    const Case cases[] = {
        {"bottom-up bmp", bmpHeader(1920, 1080), "bmp", 1920, 1080},
        {"top-down bmp", bmpHeader(300, -200), "bmp", 300, 200},
        {"baseline jpeg after APP0", jpegHeader(1366, 768), "jpeg", 1366, 768},
        {"progressive jpeg", jpegHeader(17, 9, 0xC2), "jpeg", 17, 9},
        {"jpeg cut before its frame", std::string("\xFF\xD8\xFF\xE0\x00\x10", 6), "jpeg", 0, 0},
        {"neither", "GIF89a", "", 0, 0},
        {"empty", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder dir;
        writeFile(dir / "p", c.bytes);
        const PictureFacts f = readPictureFacts(dir / "p");
        EXPECT_EQ(f.format, c.format);
        EXPECT_EQ(f.bytes, std::int64_t(c.bytes.size()));
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
    }
    EXPECT_EQ(readPictureFacts("/nonexistent/p.jpg").bytes, 0);
}
