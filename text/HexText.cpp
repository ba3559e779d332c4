#include "text/HexText.h"

#include "text/ConversionError.h"

#include <array>
#include <cstdio>

namespace text {

namespace {

// What a character is in a byte list: a hex digit is its value; anything else
// has a bit above the byte, so a look-up above 0xFF is not a digit. End is
// no character: it stands for the end of the text.
constexpr std::uint16_t Separator = 0x100, End = 0x200, Invalid = 0x400;

constexpr std::uint16_t Classify(unsigned char c) {
    if (c >= '0' && c <= '9')
        return static_cast<std::uint16_t>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<std::uint16_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<std::uint16_t>(c - 'A' + 10);
    if (c == ',' || c == ' ' || c == '\r' || c == '\n')
        return Separator;
    // A tab is no separator, and a NUL ends nothing: either makes its token
    // fail, so no byte after a NUL is dropped unseen.
    return Invalid;
}

using Table = std::array<std::uint16_t, 256>;

template <class Entry> constexpr Table MakeTable(Entry entry) {
    Table table{};
    for (int c = 0; c < 256; ++c)
        table[c] = entry(Classify(static_cast<unsigned char>(c)));
    return table;
}

constexpr Table Classes = MakeTable([](std::uint16_t c) { return c; });

// The same rule seen from the three places of the common token "XX" and its
// separator: OR-ing the three look-ups gives the byte, or a value above 0xFF
// when any of the three characters does not fit its place.
constexpr Table HighDigits =
    MakeTable([](std::uint16_t c) -> std::uint16_t { return c <= 0xF ? c << 4 : Invalid; });
constexpr Table NotSeparators =
    MakeTable([](std::uint16_t c) -> std::uint16_t { return c == Separator ? 0 : Invalid; });

// The failing token runs on to the next separator or the end of the text.
[[noreturn]] void ThrowForToken(const unsigned char* token, const unsigned char* stop,
                                const unsigned char* end) {
    while (stop != end && Classes[*stop] != Separator)
        ++stop;
    std::string converted = "$";
    converted.append(reinterpret_cast<const char*>(token), reinterpret_cast<const char*>(stop));
    throw ConversionError(converted);
}

} // namespace

// A token converts as "$" + token exactly when it is 1 to 8 significant hex
// digits after any number of zeros, so one pass over the text decides each
// token without building that text. Runs of separators are the empty lines a
// line-by-line split would produce and then drop.
Bytes HexTextToBytes(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    // The one-step path reads three characters: it runs while p < stepEnd.
    const auto* const stepEnd = text.size() >= 3 ? end - 2 : p;
    // Tokens and separators alternate, so there are at most (n + 1) / 2 bytes.
    // Writing through a local pointer keeps the vector's own fields out of the
    // loop.
    Bytes bytes((text.size() + 1) / 2);
    std::uint8_t* out = bytes.data();
    while (p != end) {
        // The common token, two digits and a separator, in one step.
        while (p < stepEnd) {
            const std::uint32_t value = HighDigits[p[0]] | Classes[p[1]] | NotSeparators[p[2]];
            if (value > 0xFF)
                break;
            *out++ = static_cast<std::uint8_t>(value);
            p += 3;
        }
        if (p == end)
            break;
        // Anything else a character at a time: a separator or a token of any length.
        std::uint32_t c = Classes[*p];
        if (c == Separator) {
            ++p;
            continue;
        }
        const auto* const token = p;
        std::uint32_t value = 0;
        std::uint32_t tooLong = 0; // nonzero once a digit follows 8 significant ones
        while (c <= 0xF) {
            tooLong |= value >> 28;
            value = value << 4 | c;
            c = ++p == end ? End : Classes[*p];
        }
        if (tooLong != 0 || c == Invalid)
            ThrowForToken(token, p, end);
        *out++ = static_cast<std::uint8_t>(value);
        if (c == End)
            break;
        ++p; // the separator that ended the token
    }
    bytes.resize(static_cast<std::size_t>(out - bytes.data()));
    return bytes;
}

namespace {
constexpr char UpperHexDigits[] = "0123456789ABCDEF";
} // namespace

std::string BytesToHexText(const Bytes& bytes) {
    std::string out(bytes.size() * 3, ' ');
    char* p = out.data();
    for (std::uint8_t b : bytes) {
        p[1] = UpperHexDigits[b >> 4];
        p[2] = UpperHexDigits[b & 0xF];
        p += 3;
    }
    return out;
}

std::string CountText(std::uint32_t count) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(count));
    return buffer;
}

} // namespace text
