/*
 * Decodes UTF-16LE into code points and encodes each as one to four UTF-8 bytes at the end of a
 * growing string.
 */
#include "text/Utf8.h"

namespace text {

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Utf8FromUtf16le(const unsigned char* data, std::size_t length) {
    std::string out;
    const auto unitAt = [&](std::size_t i) -> char32_t { return data[i] | data[i + 1] << 8; };
    // Written as i + 1 < length because length - 1 would wrap round for an empty input.
    for (std::size_t i = 0; i + 1 < length; i += 2) {
        char32_t c = unitAt(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < length && unitAt(i + 2) >= 0xDC00 &&
            unitAt(i + 2) < 0xE000) {
            // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (unitAt(i + 2) - 0xDC00);
            // Steps over the low surrogate; the loop's own step passes the high one.
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace text
