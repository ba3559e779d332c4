#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// The digits after a hexadecimal prefix: one or more hex digits in either
// case, any number of leading zeros, at most 8 significant digits. The value
// is the 32-bit pattern; nullopt when the digits break a rule.
std::optional<std::uint32_t> ParseHexDigits(std::string_view digits);

} // namespace text
