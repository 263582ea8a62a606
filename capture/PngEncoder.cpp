#include "capture/PngEncoder.h"

#include <csetjmp>
#include <cstdlib>
#include <dlfcn.h>
#include <png.h>
#include <stdexcept>

#include "common/LoadedFunction.h"

namespace {

// libpng, loaded when the first picture is encoded rather than when the
// program starts: only a capture for the clipboard needs it, and loading it
// cost every one-shot capture a tenth of a millisecond. The functions are
// the library's own, looked up by name.
struct PngLibrary {
    decltype(&png_create_write_struct) createWriteStruct = nullptr;
    decltype(&png_create_info_struct) createInfoStruct = nullptr;
    decltype(&png_destroy_write_struct) destroyWriteStruct = nullptr;
    decltype(&png_set_longjmp_fn) setLongjmpFn = nullptr;
    decltype(&png_longjmp) longjmp = nullptr;
    decltype(&png_get_io_ptr) getIoPtr = nullptr;
    decltype(&png_get_error_ptr) getErrorPtr = nullptr;
    decltype(&png_set_write_fn) setWriteFn = nullptr;
    decltype(&png_set_compression_level) setCompressionLevel = nullptr;
    decltype(&png_set_IHDR) setIHDR = nullptr;
    decltype(&png_write_info) writeInfo = nullptr;
    decltype(&png_set_bgr) setBgr = nullptr;
    decltype(&png_set_filler) setFiller = nullptr;
    decltype(&png_write_row) writeRow = nullptr;
    decltype(&png_write_end) writeEnd = nullptr;
    bool loaded = false;
};

PngLibrary load()
{
    PngLibrary l;
    // Stays loaded to the process's end.
    void* h = dlopen("libpng16.so.16", RTLD_NOW | RTLD_LOCAL);
    l.loaded = h && lookUpFunction(h, "png_create_write_struct", l.createWriteStruct) &&
               lookUpFunction(h, "png_create_info_struct", l.createInfoStruct) &&
               lookUpFunction(h, "png_destroy_write_struct", l.destroyWriteStruct) &&
               lookUpFunction(h, "png_set_longjmp_fn", l.setLongjmpFn) && lookUpFunction(h, "png_longjmp", l.longjmp) &&
               lookUpFunction(h, "png_get_io_ptr", l.getIoPtr) &&
               lookUpFunction(h, "png_get_error_ptr", l.getErrorPtr) &&
               lookUpFunction(h, "png_set_write_fn", l.setWriteFn) &&
               lookUpFunction(h, "png_set_compression_level", l.setCompressionLevel) &&
               lookUpFunction(h, "png_set_IHDR", l.setIHDR) && lookUpFunction(h, "png_write_info", l.writeInfo) &&
               lookUpFunction(h, "png_set_bgr", l.setBgr) && lookUpFunction(h, "png_set_filler", l.setFiller) &&
               lookUpFunction(h, "png_write_row", l.writeRow) && lookUpFunction(h, "png_write_end", l.writeEnd);
    return l;
}

const PngLibrary& libpng()
{
    static const PngLibrary l = load();
    return l;
}

struct Output {
    std::string bytes;
    std::string error;  // libpng's message when it gave up
};

void appendBytes(png_structp png, png_bytep data, png_size_t size)
{
    static_cast<Output*>(libpng().getIoPtr(png))->bytes.append(reinterpret_cast<const char*>(data), size);
}

void flushNothing(png_structp) {}

// libpng gives up with a longjmp back into encodePng (exceptions must not
// cross its C frames); the message is kept for the error raised there.
[[noreturn]] void giveUp(png_structp png, png_const_charp message)
{
    static_cast<Output*>(libpng().getErrorPtr(png))->error = message;
    libpng().longjmp(png, 1);
    std::abort();  // png_longjmp does not return; its pointer's type cannot say so
}

void ignoreWarning(png_structp, png_const_charp) {}

}  // namespace

std::string encodePng(const Image& image)
{
    if (image.empty()) throw std::runtime_error("PNG error: the picture is empty");
    const PngLibrary& lib = libpng();
    if (!lib.loaded) throw std::runtime_error("PNG error: libpng16.so.16 cannot be loaded (install libpng16-16)");
    Output out;
    png_structp png = lib.createWriteStruct(PNG_LIBPNG_VER_STRING, &out, giveUp, ignoreWarning);
    if (!png) throw std::runtime_error("Out of system resources");
    png_infop info = lib.createInfoStruct(png);
    // png_jmpbuf, through the loaded library.
    if (!info || setjmp(*lib.setLongjmpFn(png, std::longjmp, sizeof(std::jmp_buf)))) {
        lib.destroyWriteStruct(&png, &info);
        throw std::runtime_error(out.error.empty() ? "Out of system resources" : "PNG error: " + out.error);
    }
    lib.setWriteFn(png, &out, appendBytes, flushNothing);
    // Screen captures are mostly flat areas: a fast level compresses them
    // nearly as well as the slowest, in a fraction of the time.
    lib.setCompressionLevel(png, 3);
    lib.setIHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), 8, PNG_COLOR_TYPE_RGB,
                PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    lib.writeInfo(png, info);
    // The rows are B G R X in memory.
    lib.setBgr(png);
    lib.setFiller(png, 0, PNG_FILLER_AFTER);
    for (int32_t y = 0; y < image.height; ++y) lib.writeRow(png, const_cast<png_bytep>(image.row(y)));
    lib.writeEnd(png, nullptr);
    lib.destroyWriteStruct(&png, &info);
    return std::move(out.bytes);
}
