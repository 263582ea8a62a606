// Byte-level checks of the BMP and JPEG writers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <jerror.h>
#include <sys/mount.h>
#include <unistd.h>

#include "capture/Image.h"
#include "capture/ImageFiles.h"
#include "capture/JpegEncoder.h"
#include "tests/capture/FileSupport.h"
#include "tests/fixtures/ScratchFolder.h"

namespace {

// A picture whose every pixel differs from its neighbours in all three
// colours, so swapped channels, rows or columns show.
Image pattern(int32_t w, int32_t h)
{
    Image img(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            img.pixels(y)[x] = uint32_t((x * 7 + y * 3) & 0xFF) | uint32_t((x * 5 + y * 11) & 0xFF) << 8 |
                               uint32_t((x * 13 + y * 17) & 0xFF) << 16;
    return img;
}

std::string expectedCannotCreate(const std::string& name, int err)
{
    return "Cannot create file \"" + fs::absolute(name).lexically_normal().string() + "\". " + std::strerror(err);
}

}  // namespace

TEST(ImageTest, SizingFillsWhiteAndRefusesImpossibleSizes)
{
    Image img(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(img.pixel(x, y), 0x00FFFFFFu);
    img.pixels(1)[2] = 0;
    img.resize(2, 3);  // reuses the store: must be white again
    EXPECT_EQ(img.pixel(1, 2), 0x00FFFFFFu);
    for (auto [w, h] : {std::pair{-1, 5}, {5, -1}, {100000, 100000}, {INT32_MAX, INT32_MAX}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        EXPECT_EQ(errorOf([&] { img.resize(w, h); }), "Out of system resources");
    }
}

TEST(BmpFileTest, HeaderAndBottomUpRows)
{
    ScratchFolder dir;
    for (auto [w, h] : {std::pair{1, 3}, {3, 2}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Image img = pattern(w, h);
        const std::string name = dir / "a.bmp";
        writeBmpFile(img, name);
        const auto b = readFile(name);
        const uint32_t rowSize = 4u * uint32_t(w);
        ASSERT_EQ(b.size(), 54u + rowSize * h);
        EXPECT_EQ(b[0], 'B');
        EXPECT_EQ(b[1], 'M');
        EXPECT_EQ(le32(b, 2), 54u + rowSize * h);
        EXPECT_EQ(le32(b, 6), 0u);  // both reserved words
        EXPECT_EQ(le32(b, 10), 54u);
        EXPECT_EQ(le32(b, 14), 40u);
        EXPECT_EQ(int32_t(le32(b, 18)), w);
        EXPECT_EQ(int32_t(le32(b, 22)), h);
        EXPECT_EQ(le16(b, 26), 1);
        EXPECT_EQ(le16(b, 28), 32);
        EXPECT_EQ(le32(b, 30), 0u);
        EXPECT_EQ(le32(b, 34), rowSize * h);
        for (size_t at : {38, 42, 46, 50}) EXPECT_EQ(le32(b, at), 0u) << at;
        // The file's first row is the image's bottom row.
        for (int32_t r = 0; r < h; ++r)
            ASSERT_EQ(std::memcmp(&b[54 + size_t(r) * rowSize], img.row(h - 1 - r), rowSize), 0) << "file row " << r;
    }
}

TEST(ImageFilesTest, EmptyImageGivesEmptyFileInEitherFormat)
{
    ScratchFolder dir;
    for (auto [w, h] : {std::pair{0, 0}, {0, 7}, {7, 0}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Image img(w, h);
        const std::string bmp = dir / "e.bmp", jpg = dir / "e.jpg";
        std::ofstream(bmp) << "old contents";
        std::ofstream(jpg) << "old contents";
        writeBmpFile(img, bmp);
        writeJpegFile(img, 80, jpg);
        EXPECT_TRUE(fs::exists(bmp));
        EXPECT_EQ(fs::file_size(bmp), 0u);
        EXPECT_TRUE(fs::exists(jpg));
        EXPECT_EQ(fs::file_size(jpg), 0u);
    }
}

TEST(ImageFilesTest, ExistingFileIsReplaced)
{
    ScratchFolder dir;
    const std::string name = dir / "r";
    std::ofstream(name) << std::string(10000, 'x');
    writeBmpFile(pattern(2, 2), name);
    EXPECT_EQ(fs::file_size(name), 54u + 16u);
    std::ofstream(name) << std::string(100000, 'x');
    writeJpegFile(pattern(2, 2), 80, name);
    const auto b = readFile(name);
    ASSERT_GE(b.size(), 4u);
    EXPECT_LT(b.size(), 100000u);
    EXPECT_EQ(byte(b, b.size() - 2), 0xFF);
    EXPECT_EQ(byte(b, b.size() - 1), 0xD9);  // ends with its own end-of-image, no old bytes after it
}

TEST(ImageFilesTest, CannotCreateFileNamesFullPathAndSystemText)
{
    ScratchFolder dir;
    std::ofstream(dir / "plainfile") << "x";
    fs::create_directory(dir.path() / "adir");
    fs::current_path(dir.path());
    struct Case {
        std::string name;
        int err;
    };
    const Case cases[] = {
        {dir / "missing/a.bmp", ENOENT},
        {dir / "plainfile/a.bmp", ENOTDIR},
        {"plainfile/../plainfile/a.bmp", ENOTDIR},  // relative: reported as a full path
        {dir / "adir", EISDIR},                     // a folder of that name stays a folder
    };
    const Image img = pattern(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { writeBmpFile(img, c.name); }), expectedCannotCreate(c.name, c.err));
        EXPECT_EQ(errorOf([&] { writeJpegFile(img, 80, c.name); }), expectedCannotCreate(c.name, c.err));
    }
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "adir"));
    EXPECT_EQ(fs::file_size(dir.path() / "plainfile"), 1u);
}

TEST(ImageFilesTest, DiskFullIsStreamWriteErrorWithTheReason)
{
    // /dev/full opens fine and refuses every byte, like a full disk. It is
    // no file of ours: the failed write must not remove it (tests run as root).
    const Image img = pattern(64, 64);
    const std::string full = "Stream write error. No space left on device";
    EXPECT_EQ(errorOf([&] { writeBmpFile(img, "/dev/full"); }), full);
    EXPECT_EQ(errorOf([&] { writeJpegFile(img, 80, "/dev/full"); }), full);
    EXPECT_TRUE(fs::exists("/dev/full"));
}

// A small file system of its own that fills up during the write: the cut-off
// picture is removed, whichever format, and the message names the reason.
TEST(ImageFilesTest, AFullDiskLeavesNoPartialFile)
{
    ScratchFolder dir;
    const std::string mountPoint = dir / "small";
    fs::create_directories(mountPoint);
    ASSERT_EQ(::mount("tarnwick-test", mountPoint.c_str(), "tmpfs", 0, "size=64k"), 0)
        << "a 64 KiB tmpfs is needed (run as root): " << std::strerror(errno);
    const Image big = pattern(640, 480);  // 1.2 MB as BMP, far over 64 KiB as JPEG at 100
    const struct {
        const char* name;
        std::function<void(const std::string&)> write;
    } cases[] = {
        {"a.bmp", [&](const std::string& f) { writeBmpFile(big, f); }},
        {"a.jpg", [&](const std::string& f) { writeJpegFile(big, 100, f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(errorOf([&] { c.write(mountPoint + "/" + c.name); }), "Stream write error. No space left on device");
        EXPECT_TRUE(fs::is_empty(mountPoint)) << "a partial file stayed";
    }
    ::umount(mountPoint.c_str());
}

TEST(JpegFileTest, EncoderFailureLeavesNoFile)
{
    ScratchFolder dir;
    const Image tooWide(70000, 1);  // beyond JPEG's 65500-pixel limit
    const std::string fresh = dir / "new.jpg", existing = dir / "old.jpg";
    std::ofstream(existing) << "keep me";
    const std::string expected = "JPEG error #" + std::to_string(JERR_IMAGE_TOO_BIG);
    EXPECT_EQ(errorOf([&] { writeJpegFile(tooWide, 80, fresh); }), expected);
    EXPECT_EQ(errorOf([&] { writeJpegFile(tooWide, 80, existing); }), expected);
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(readFile(existing).size(), 7u);
}

namespace {

struct Segment {
    uint8_t marker;
    std::vector<uint8_t> body;  // without marker and length
};

// Splits a JPEG file into its marker segments; the entropy-coded data after
// SOS is skipped up to the next marker.
std::vector<Segment> segments(const std::string& file)
{
    const std::vector<uint8_t> b(file.begin(), file.end());
    std::vector<Segment> out;
    size_t i = 0;
    while (i + 1 < b.size()) {
        if (b[i] != 0xFF) throw std::runtime_error("marker expected at " + std::to_string(i));
        const uint8_t m = b[i + 1];
        i += 2;
        if (m == 0xD8 || m == 0xD9) {
            out.push_back({m, {}});
            continue;
        }
        const size_t len = size_t(b.at(i)) << 8 | b.at(i + 1);
        out.push_back({m, std::vector<uint8_t>(b.begin() + long(i + 2), b.begin() + long(i + len))});
        i += len;
        if (m == 0xDA) {  // scan data: FF00 is a stuffed byte, FFD0..D7 a restart
            while (i + 1 < b.size() && !(b[i] == 0xFF && b[i + 1] != 0x00 && (b[i + 1] < 0xD0 || b[i + 1] > 0xD7))) {
                if (b[i] == 0xFF && b[i + 1] >= 0xD0 && b[i + 1] <= 0xD7) out.push_back({b[i + 1], {}});
                ++i;
            }
        }
    }
    return out;
}

// The standard tables of the JPEG standard's Annex K, in row order.
constexpr int kLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr int kChrominance[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                                  24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                                  99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Row-order index of each zig-zag position, walked along the anti-diagonals.
std::vector<int> zigZag()
{
    std::vector<int> order;
    for (int s = 0; s < 15; ++s) {
        const int lo = std::max(0, s - 7), hi = std::min(s, 7);
        if (s % 2 == 0)
            for (int row = hi; row >= lo; --row) order.push_back(row * 8 + (s - row));
        else
            for (int row = lo; row <= hi; ++row) order.push_back(row * 8 + (s - row));
    }
    return order;
}

// A standard table scaled by the quality the way IJG's quality scaling
// does, every value kept within 1..255 (baseline).
std::vector<int> scaled(const int (&table)[64], int quality)
{
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> out;
    for (int v : table) out.push_back(std::clamp((v * scale + 50) / 100, 1, 255));
    return out;
}

}  // namespace

TEST(JpegFileTest, MarkersSamplingAndQuantisationTables)
{
    ScratchFolder dir;
    const auto zigzag = zigZag();
    for (int quality : {10, 80, 100}) {
        SCOPED_TRACE("quality " + std::to_string(quality));
        const std::string name = dir / "q.jpg";
        writeJpegFile(pattern(37, 21), quality, name);
        const auto segs = segments(readFile(name));
        // SOI, APP0, DQT, SOF0, DHT, SOS, EOI (each table segment may come
        // more than once): baseline, one scan, and no restart, comment or
        // Adobe segment.
        std::vector<uint8_t> order;
        for (const auto& s : segs)
            if (order.empty() || order.back() != s.marker || (s.marker != 0xDB && s.marker != 0xC4))
                order.push_back(s.marker);
        EXPECT_THAT(order, testing::ElementsAre(0xD8, 0xE0, 0xDB, 0xC0, 0xC4, 0xDA, 0xD9));

        const auto& app0 = segs[1].body;
        ASSERT_EQ(app0.size(), 14u);
        EXPECT_EQ(std::string(app0.begin(), app0.begin() + 5), std::string("JFIF\0", 5));
        EXPECT_EQ(app0[5], 1);  // version 1.01
        EXPECT_EQ(app0[6], 1);
        EXPECT_EQ(app0[7], 0);  // no density unit
        EXPECT_EQ(app0[8] << 8 | app0[9], 1);
        EXPECT_EQ(app0[10] << 8 | app0[11], 1);
        EXPECT_EQ(app0[12], 0);  // no thumbnail
        EXPECT_EQ(app0[13], 0);

        // Tables 0 and 1, 8-bit, zig-zag order, in however many DQT segments.
        std::vector<uint8_t> tables;
        for (const auto& s : segs)
            if (s.marker == 0xDB) tables.insert(tables.end(), s.body.begin(), s.body.end());
        ASSERT_EQ(tables.size(), 2u * 65u);
        for (int t = 0; t < 2; ++t) {
            EXPECT_EQ(tables[size_t(t) * 65], t);  // precision 0 (8 bit), table id
            const auto expected = scaled(t == 0 ? kLuminance : kChrominance, quality);
            for (int k = 0; k < 64; ++k)
                EXPECT_EQ(tables[size_t(t) * 65 + 1 + size_t(k)], expected[size_t(zigzag[size_t(k)])])
                    << "table " << t << " zig-zag " << k;
        }

        const auto& sof =
            std::find_if(segs.begin(), segs.end(), [](const Segment& s) { return s.marker == 0xC0; })->body;
        ASSERT_EQ(sof.size(), 15u);
        EXPECT_EQ(sof[0], 8);
        EXPECT_EQ(sof[1] << 8 | sof[2], 21);
        EXPECT_EQ(sof[3] << 8 | sof[4], 37);
        EXPECT_EQ(sof[5], 3);
        // id, sampling (h << 4 | v), table: Y 2x2 with table 0, Cb and Cr 1x1 with table 1.
        EXPECT_THAT(std::vector<uint8_t>(sof.begin() + 6, sof.end()),
                    testing::ElementsAre(1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1));
    }
}

TEST(JpegFileTest, ColoursAreNotSwapped)
{
    ScratchFolder dir;
    struct Case {
        uint32_t bgrx;
        uint8_t r, g, b;
    };
    const Case cases[] = {
        {0x00FF0000, 255, 0, 0}, {0x0000FF00, 0, 255, 0}, {0x000000FF, 0, 0, 255}, {0x00204080, 0x20, 0x40, 0x80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bgrx);
        Image img(16, 16);
        img.fill(0, 0, 16, 16, c.bgrx);
        const std::string name = dir / "c.jpg";
        writeJpegFile(img, 100, name);
        const auto d = decodeJpeg(readFile(name));
        const uint8_t* p = d.at(8, 8);
        EXPECT_NEAR(p[0], c.r, 3);
        EXPECT_NEAR(p[1], c.g, 3);
        EXPECT_NEAR(p[2], c.b, 3);
    }
}

TEST(JpegEncoderTest, BgrxInputGivesTheSameBytesAsTheRgbCopy)
{
    // The fourth byte must not matter either: fill it with noise.
    for (auto [w, h] : {std::pair{1, 1}, {17, 9}, {640, 480}}) {
        Image img = pattern(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) img.pixels(y)[x] |= uint32_t((x * 31 + y) & 0xFF) << 24;
        for (int quality : {10, 50, 80, 100}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " q" + std::to_string(quality));
            std::vector<uint8_t> direct, copied;
            encodeJpeg(img, quality, direct, JpegInput::Bgrx);
            encodeJpeg(img, quality, copied, JpegInput::Rgb24);
            ASSERT_FALSE(direct.empty());
            EXPECT_TRUE(direct == copied);
        }
    }
}
