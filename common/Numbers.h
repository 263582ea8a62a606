#pragma once
// Number rules shared by the options file, the rectangle fields and the
// tracking tick: plain functions without any dependency.

#include <cstdint>
#include <optional>
#include <string_view>

// Lenient integer: leading blanks, optional sign, then decimal digits or hex
// digits after "$", "x"/"X" or "0x"/"0X". Hex must fit 32 bits and its pattern
// is taken as signed; "-" negates either form. Anything else: no value.
std::optional<int32_t> parseInteger(std::string_view text);
