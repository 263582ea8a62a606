#include "capture/PngEncoder.h"

#include <csetjmp>
#include <png.h>
#include <stdexcept>

namespace {

struct Output {
    std::string bytes;
    std::string error;  // libpng's message when it gave up
};

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<Output*>(png_get_io_ptr(png))->bytes.append(reinterpret_cast<const char*>(data), size);
}

void flushNothing(png_structp) {}

// libpng gives up with a longjmp back into encodePng (exceptions must not
// cross its C frames); the message is kept for the error raised there.
[[noreturn]] void giveUp(png_structp png, png_const_charp message)
{
    static_cast<Output*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

std::string encodePng(const Image& image)
{
    if (image.empty()) throw std::runtime_error("PNG error: the picture is empty");
    Output out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, giveUp, ignoreWarning);
    if (!png) throw std::runtime_error("Out of system resources");
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error(out.error.empty() ? "Out of system resources" : "PNG error: " + out.error);
    }
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    // Screen captures are mostly flat areas: a fast level compresses them
    // nearly as well as the slowest, in a fraction of the time.
    png_set_compression_level(png, 3);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The rows are B G R X in memory.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < image.height; ++y) png_write_row(png, const_cast<png_bytep>(image.row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::move(out.bytes);
}
