#pragma once

#include <cstdint>
#include <string_view>

namespace text {

// Converts a typed number to a signed 32-bit integer: leading blanks (code 32
// only), then decimal with an optional sign, or hexadecimal after "$", "x",
// "X", "0x" or "0X" with at most 8 significant digits. Nothing may follow.
// Throws ConversionError.
std::int32_t ParseInteger(std::string_view text);

} // namespace text
