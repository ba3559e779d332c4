#include "text/ParseInteger.h"

#include "text/ConversionError.h"

#include <array>
#include <cstddef>
#include <optional>

namespace text {

namespace {

// The value of each hexadecimal digit, either case; 0xFF for anything else.
constexpr std::array<std::uint8_t, 256> HexDigitValues = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0xFF);
    for (int d = 0; d < 10; ++d)
        table['0' + d] = static_cast<std::uint8_t>(d);
    for (int d = 0; d < 6; ++d)
        table['a' + d] = table['A' + d] = static_cast<std::uint8_t>(10 + d);
    return table;
}();

// The digits after a hexadecimal prefix: one or more hex digits in either
// case, any number of leading zeros, at most 8 significant digits. The value
// is the 32-bit pattern. It lives in this file so that it inlines (returned
// from another file, the optional went through memory on every call), and it
// looks digits up in a table, so random digits cost no mispredicted branches.
std::optional<std::uint32_t> ParseHexDigits(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    std::uint32_t broken = 0; // nonzero after a non-digit, or a digit after 8 significant ones
    for (char c : digits) {
        const std::uint32_t digit = HexDigitValues[static_cast<unsigned char>(c)];
        broken |= value >> 28 | digit >> 4;
        value = value << 4 | (digit & 0xF);
    }
    if (broken != 0)
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> ParseDecimalDigits(std::string_view digits, bool negative) {
    if (digits.empty())
        return std::nullopt;
    const std::uint64_t limit = negative ? 2147483648ull : 2147483647ull;
    std::uint64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
        if (magnitude > limit)
            return std::nullopt;
    }
    // Two's complement wrap makes -2147483648 exact without signed overflow.
    const auto bits = static_cast<std::uint32_t>(negative ? 0 - magnitude : magnitude);
    return static_cast<std::int32_t>(bits);
}

std::optional<std::int32_t> Parse(std::string_view text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string_view rest = text.substr(start);

    std::size_t prefix = 0;
    if (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')
        prefix = 1;
    else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X'))
        prefix = 2;
    if (prefix > 0) {
        auto value = ParseHexDigits(rest.substr(prefix));
        if (!value)
            return std::nullopt;
        return static_cast<std::int32_t>(*value);
    }

    bool negative = false;
    if (rest[0] == '+' || rest[0] == '-') {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    return ParseDecimalDigits(rest, negative);
}

} // namespace

std::int32_t ParseInteger(std::string_view text) {
    if (auto value = Parse(text))
        return *value;
    throw ConversionError(text);
}

} // namespace text
