#pragma once
// The two image file writers. Each creates the file or replaces an existing
// one and reports failure with std::runtime_error:
//   "Cannot create file \"<full path>\". <system text>"  nothing created
//   "Stream write error. <system text>"                  the disk took less than asked;
//                                                        the partial file is removed
//   "JPEG error #<libjpeg message code>"                 nothing created

#include <string>

#include "capture/Image.h"

// Uncompressed 32-bit BMP, rows bottom-up; an empty image gives a 0-byte file.
void writeBmpFile(const Image& image, const std::string& fileName);
// Baseline JFIF at the given quality (10..100); an empty image gives a 0-byte file.
void writeJpegFile(const Image& image, int quality, const std::string& fileName);
