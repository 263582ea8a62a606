#pragma once
// JPEG encoding into memory with the program's fixed settings: defaults,
// quality with force-baseline, floating-point DCT, 4:2:0 YCbCr, JFIF 1.01.

#include <cstdint>
#include <vector>

#include "capture/Image.h"

// How the pixels reach libjpeg. Bgrx hands the rows over as they are;
// Rgb24 first makes the 24-bit red-green-blue copy of each row. Both give
// the same bytes (the tests hold them to it); Bgrx saves the copy.
enum class JpegInput { Bgrx, Rgb24 };

// Encodes the image into out (resized to the encoded length; its capacity is
// reused). An empty image encodes to nothing. A libjpeg failure raises
// std::runtime_error "JPEG error #<message code>".
void EncodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out,
                JpegInput input = JpegInput::Bgrx);
