/*
 * Makes text fit to print on one line: control characters become \x and two hex digits, a
 * backslash or double quote gets a backslash before it, and other bytes pass unchanged.
 */
#include "rampctl/PrintableText.h"

namespace rampctl {

namespace {

void AppendEscape(std::string& out, unsigned value) {
    static constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[(value >> 4) & 0xF];
    out += Digits[value & 0xF];
}

} // namespace

std::string PrintableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // U+0080 to U+009F, the C1 controls, are C2 80 to C2 9F in UTF-8.
        if (byte == 0xC2 && i + 1 < text.size()) {
            // C2 85 comes out as the single escape \x85, with both bytes used up, while C2 B0, the
            // degree sign, falls through and is copied.
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                AppendEscape(out, next);
                ++i;
                continue;
            }
        }
        if (byte < 0x20 || byte == 0x7F)
            AppendEscape(out, byte);
        else if (byte == '\\' || byte == '"')
            (out += '\\') += static_cast<char>(byte);
        else
            out += static_cast<char>(byte);
    }
    return out;
}

} // namespace rampctl
