#include "capture/JpegEncoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <jerror.h>
#include <jpeglib.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// libjpeg's fatal errors arrive in a C callback; they leave through a
// longjmp back into Compress, never through the library's C frames as a
// C++ exception.
struct ErrorTrap {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

void onFatalError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorTrap*>(cinfo->err)->jump, 1);
}
void onMessage(j_common_ptr, int) {}  // warnings and traces are not reported
void onOutput(j_common_ptr) {}

// Collects the encoded bytes in a vector that grows by doubling.
struct MemoryDestination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

constexpr size_t kInitialOutput = 64 * 1024;

void growTo(j_compress_ptr cinfo, size_t used, size_t size)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    try {
        dest->out->resize(size);
    } catch (const std::bad_alloc&) {
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    }
    dest->pub.next_output_byte = dest->out->data() + used;
    dest->pub.free_in_buffer = size - used;
}

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    growTo(cinfo, 0, std::max(kInitialOutput, dest->out->capacity()));
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const size_t size = dest->out->size();
    growTo(cinfo, size, size * 2);  // libjpeg asks only when the buffer is full
    return TRUE;
}

void termDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->out->resize(dest->out->size() - dest->pub.free_in_buffer);
}

void toRgb24(const uint8_t* bgrx, uint8_t* rgb, int32_t width)
{
    for (int32_t x = 0; x < width; ++x, bgrx += 4, rgb += 3) {
        rgb[0] = bgrx[2];
        rgb[1] = bgrx[1];
        rgb[2] = bgrx[0];
    }
}

// Hands the encoded bytes to a sink through one fixed buffer, reused for the
// whole picture. A sink's exception cannot cross libjpeg's C frames: it is
// kept here and the encoder leaves through its error path instead.
struct SinkDestination {
    jpeg_destination_mgr pub;
    const JpegSink* sink;
    std::exception_ptr failure;
    uint8_t buffer[kInitialOutput];
};

void sinkInit(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    dest->pub.next_output_byte = dest->buffer;
    dest->pub.free_in_buffer = sizeof dest->buffer;
}

void sinkFlush(j_compress_ptr cinfo, size_t used)
{
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    try {
        if (used > 0) (*dest->sink)(dest->buffer, used);
    } catch (...) {
        dest->failure = std::current_exception();
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
    sinkInit(cinfo);
}

boolean sinkEmpty(j_compress_ptr cinfo)
{
    sinkFlush(cinfo, sizeof reinterpret_cast<SinkDestination*>(cinfo->dest)->buffer);
    return TRUE;
}

void sinkTerm(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<SinkDestination*>(cinfo->dest);
    sinkFlush(cinfo, sizeof dest->buffer - dest->pub.free_in_buffer);
}

// The libjpeg calls proper: rows(y) gives row y in the input's layout, for
// y = 0, 1, ... in order. Returns 0, or the message code of a fatal error;
// an exception from rows is kept in failure (the encoder is released first).
// Only trivially destructible objects live here, so the longjmp skips nothing.
int compress(int32_t width, int32_t height, int quality, JpegInput input, jpeg_destination_mgr& dest,
             const JpegRows& rows, std::exception_ptr& failure)
{
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = jpeg_std_error(&trap.pub);
    trap.pub.error_exit = onFatalError;
    trap.pub.emit_message = onMessage;
    trap.pub.output_message = onOutput;
    if (setjmp(trap.jump)) {
        const int code = trap.pub.msg_code;
        jpeg_destroy_compress(&cinfo);
        return code;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest;
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    if (input == JpegInput::Bgrx) {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
    } else {
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.dct_method = JDCT_FLOAT;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row;
        try {
            row = const_cast<JSAMPROW>(rows(int32_t(cinfo.next_scanline)));
        } catch (...) {
            failure = std::current_exception();
            jpeg_destroy_compress(&cinfo);
            return -1;
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return 0;
}

[[noreturn]] void fail(int code, const std::exception_ptr& failure)
{
    if (failure) std::rethrow_exception(failure);
    throw std::runtime_error("JPEG error #" + std::to_string(code));
}

}  // namespace

void encodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out, JpegInput input)
{
    out.clear();
    if (image.empty()) return;
    std::vector<uint8_t> rgbRow(input == JpegInput::Rgb24 ? size_t(image.width) * 3 : 0);
    const JpegRows rows = [&](int32_t y) -> const uint8_t* {
        if (input == JpegInput::Bgrx) return image.row(y);
        toRgb24(image.row(y), rgbRow.data(), image.width);
        return rgbRow.data();
    };
    MemoryDestination dest{};
    dest.pub.init_destination = initDestination;
    dest.pub.empty_output_buffer = emptyOutputBuffer;
    dest.pub.term_destination = termDestination;
    dest.out = &out;
    std::exception_ptr failure;
    if (int code = compress(image.width, image.height, quality, input, dest.pub, rows, failure)) {
        out.clear();
        fail(code, failure);
    }
}

void encodeJpegRows(int32_t width, int32_t height, int quality, const JpegRows& rows, const JpegSink& sink)
{
    if (width == 0 || height == 0) return;
    auto dest = std::make_unique<SinkDestination>();
    dest->pub.init_destination = sinkInit;
    dest->pub.empty_output_buffer = sinkEmpty;
    dest->pub.term_destination = sinkTerm;
    dest->sink = &sink;
    std::exception_ptr failure;
    if (int code = compress(width, height, quality, JpegInput::Bgrx, dest->pub, rows, failure))
        fail(code, failure ? failure : dest->failure);
}
