#pragma once
// JPEG encoding into memory with the program's fixed settings: defaults,
// quality with force-baseline, floating-point DCT, 4:2:0 YCbCr, JFIF 1.01.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "capture/Image.h"

// How the pixels reach libjpeg. Bgrx hands the rows over as they are;
// Rgb24 first makes the 24-bit red-green-blue copy of each row. Both give
// the same bytes (the tests hold them to it); Bgrx saves the copy.
enum class JpegInput { Bgrx, Rgb24 };

// Encodes the image into out (resized to the encoded length; its capacity is
// reused). An empty image encodes to nothing. A libjpeg failure raises
// std::runtime_error "JPEG error #<message code>".
void encodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out, JpegInput input = JpegInput::Bgrx);

// Row y of a picture as B, G, R, X bytes, asked for y = 0, 1, ... in order;
// the pointer need only stay valid until the next call.
using JpegRows = std::function<const uint8_t*(int32_t y)>;
// Takes each piece of the encoded stream as it is produced.
using JpegSink = std::function<void(const uint8_t* bytes, size_t size)>;

// The same encoding as EncodeJpeg, for a picture that is never held whole:
// rows are fetched as the encoder needs them and the stream leaves through
// sink in pieces of at most 64 KiB. A 0-by-anything picture gives nothing.
// An exception from rows or sink stops the encoding and is passed on;
// a libjpeg failure raises "JPEG error #<message code>".
void encodeJpegRows(int32_t width, int32_t height, int quality, const JpegRows& rows, const JpegSink& sink);
