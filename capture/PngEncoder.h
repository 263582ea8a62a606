#pragma once
// PNG encoding of a capture for the clipboard, where pasting programs expect
// image/png. Lossless RGB, 8 bits a channel: what was on screen is what is
// pasted, whatever format the file on disk has.

#include <string>

#include "capture/Image.h"

// The PNG file's bytes for the image (the fourth byte of each pixel is
// dropped). An empty image raises std::runtime_error: PNG has no 0-pixel
// picture. libpng's own failures raise "PNG error: <its text>".
std::string encodePng(const Image& image);
