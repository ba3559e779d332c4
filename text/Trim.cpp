#include "text/Trim.h"

namespace text {

namespace {
// Compare as unsigned: bytes from 128 up are printable, not control codes.
bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) < 33;
}
} // namespace

std::string Trim(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return std::string(text.substr(first, last - first));
}

} // namespace text
