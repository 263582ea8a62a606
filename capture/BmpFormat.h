#pragma once
// Byte layout of a 32-bit BI_RGB BMP file: a 14-byte file header and a
// 40-byte information header, then the rows bottom-up with no colour table.

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kBmpHeaderSize = 54;

std::array<uint8_t, kBmpHeaderSize> bmpHeader(int32_t width, int32_t height);
