#include "text/HexText.h"

#include "text/ConversionError.h"
#include "text/HexDigits.h"

namespace text {

char HexDigit(unsigned nibble) {
    return "0123456789ABCDEF"[nibble & 0xF];
}

namespace {
bool IsSeparator(char c) {
    return c == ',' || c == ' ' || c == '\r' || c == '\n';
}
} // namespace

// One pass over the text: runs of separators are the empty lines a
// line-by-line split would produce and then drop, so skipping them here gives
// the same tokens in linear time.
Bytes HexTextToBytes(std::string_view text) {
    if (auto nul = text.find('\0'); nul != std::string_view::npos)
        text = text.substr(0, nul);

    Bytes bytes;
    bytes.reserve(text.size() / 3 + 1);
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        const std::string_view token = text.substr(i, end - i);
        // The token is converted as "$" + token; it holds no blanks, so that
        // text is valid exactly when the token is 1 to 8 significant hex digits.
        auto value = ParseHexDigits(token);
        if (!value) {
            std::string prefixed = "$";
            prefixed += token;
            throw ConversionError(prefixed);
        }
        bytes.push_back(static_cast<std::uint8_t>(*value & 0xFF));
        i = end;
    }
    return bytes;
}

std::string BytesToHexText(const Bytes& bytes) {
    std::string out(bytes.size() * 3, ' ');
    char* p = out.data();
    for (std::uint8_t b : bytes) {
        p[1] = HexDigit(b >> 4);
        p[2] = HexDigit(b & 0xF);
        p += 3;
    }
    return out;
}

} // namespace text
