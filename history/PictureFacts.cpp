/*
 * Reads size, format and dimensions of a picture from its file. Each fact is filled in as it is
 * found, so an early return leaves the remaining ones at their defaults. JPEG needs a walk through
 * its segments, while BMP has its dimensions at fixed offsets.
 */
#include "history/PictureFacts.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

int littleEndian32(const unsigned char* p)
{
    // Widened before shifting, since a high byte moved by 24 may not fit an int; 80 07 00 00 gives
    // 1920.
    return int(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
}

// Walks the JPEG markers to the first start-of-frame, which holds the size.
void readJpegSize(std::FILE* f, PictureFacts& facts)
{
    for (;;) {
        int c = std::fgetc(f);
        if (c != 0xFF) return;
        // Any number of 0xFF fill bytes may stand before the marker code.
        while ((c = std::fgetc(f)) == 0xFF) {}
        if (c == EOF || c == 0xD9 || c == 0xDA) return;  // end of image, or scan data before any frame
        unsigned char len[2];
        if (std::fread(len, 1, 2, f) != 2) return;
        const int length = len[0] << 8 | len[1];
        // The length counts its own two bytes; a smaller one would make the seek below go
        // backwards.
        if (length < 2) return;
        // C4, C8 and CC lie in the range of frame markers but do not start a frame.
        const bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
        if (frame) {
            unsigned char sof[5];
            if (length < 7 || std::fread(sof, 1, 5, f) != 5) return;
            // Big-endian, after one byte of sample precision: 04 38 is 1080.
            facts.height = sof[1] << 8 | sof[2];
            facts.width = sof[3] << 8 | sof[4];
            return;
        }
        if (std::fseek(f, length - 2, SEEK_CUR) != 0) return;
    }
}

}  // namespace

PictureFacts readPictureFacts(const std::string& path)
{
    PictureFacts facts;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) facts.bytes = st.st_size;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return facts;
    unsigned char head[26];
    const size_t got = std::fread(head, 1, sizeof head, f.get());
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        facts.format = "jpeg";
        // The header read went past the first marker, so the walk restarts just after the two
        // signature bytes.
        std::fseek(f.get(), 2, SEEK_SET);
        readJpegSize(f.get(), facts);
    } else if (got >= 26 && head[0] == 'B' && head[1] == 'M') {
        facts.format = "bmp";
        facts.width = littleEndian32(head + 18);
        const int height = littleEndian32(head + 22);  // negative: rows stored top-down
        // INT_MIN has no positive counterpart in an int, so it counts as no height; -1080 becomes
        // 1080.
        facts.height = height == INT_MIN ? 0 : std::abs(height);
    }
    return facts;
}
