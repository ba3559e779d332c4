/*
 * Reads hex digits into a 32-bit value in one pass, giving up at the first character that is none.
 */
#include "text/HexDigits.h"

namespace text {

namespace {
std::optional<unsigned> HexValue(char c) {
    if (c >= '0' && c <= '9')
        return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}
} // namespace

std::optional<std::uint32_t> ParseHexDigits(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        auto digit = HexValue(c);
        if (!digit)
            return std::nullopt;
        // Leading zeros are not counted: "000000001" passes with one significant digit,
        // "100000000" fails at its ninth, before the shift could drop high bits.
        if (significant > 0 || *digit != 0)
            ++significant;
        if (significant > 8)
            return std::nullopt;
        value = (value << 4) | *digit;
    }
    return value;
}

} // namespace text
