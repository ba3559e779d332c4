#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace text {

using Bytes = std::vector<std::uint8_t>;

// Splits at ",", blanks, CR, LF and converts each token as "$" + token,
// keeping its low byte. A NUL is a character like any other that is no hex
// digit: its token fails. The first failing token throws
// ConversionError naming "$" + token; an all-separator text gives no bytes.
Bytes HexTextToBytes(std::string_view text);

// " XX" for each byte: a leading blank, none at the end, empty for no bytes.
std::string BytesToHexText(const Bytes& bytes);

// A byte count as shown in the window: uppercase hexadecimal, at least two
// digits (9 -> "09", 300 -> "12C").
std::string CountText(std::uint32_t count);

} // namespace text
