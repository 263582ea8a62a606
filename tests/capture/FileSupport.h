#pragma once
// Small helpers for the capture tests: little-endian fields of a file's
// bytes (as ReadFile gives them), error texts and a JPEG decoder to read
// pictures back.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <jpeglib.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/fixtures/ScratchFolder.h"

namespace fs = std::filesystem;

inline uint8_t byte(const std::string& b, size_t at)
{
    return uint8_t(b[at]);
}
inline uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(byte(b, at)) | uint32_t(byte(b, at + 1)) << 8 | uint32_t(byte(b, at + 2)) << 16 |
           uint32_t(byte(b, at + 3)) << 24;
}
inline uint16_t le16(const std::string& b, size_t at)
{
    return uint16_t(byte(b, at) | byte(b, at + 1) << 8);
}

// A decoded JPEG as 8-bit R, G, B triples, top row first.
struct DecodedJpeg {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

inline DecodedJpeg decodeJpeg(const std::string& bytes)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    DecodedJpeg out;
    out.width = int(d.output_width);
    out.height = int(d.output_height);
    out.rgb.resize(size_t(out.width) * out.height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &out.rgb[size_t(d.output_scanline) * out.width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

// The message of the std::runtime_error that f raises, or "(no error)".
inline std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "(no error)";
}
