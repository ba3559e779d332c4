#pragma once

#include <cstddef>
#include <string>

namespace text {

// Appends the UTF-8 bytes of one code point. The caller has already replaced
// what UTF-8 may not carry (surrogates, beyond U+10FFFF), so none is checked.
void AppendUtf8(std::string& out, char32_t c);

// UTF-16LE (a USB string descriptor's text) as UTF-8: a surrogate pair is
// joined, a lone surrogate becomes U+FFFD, and an odd last byte is dropped.
std::string Utf8FromUtf16le(const unsigned char* data, std::size_t length);

} // namespace text
