#pragma once

#include <cstddef>
#include <string>

namespace text {

// The words of `text` wrapped to lines of at most `width` columns (a longer
// word keeps a line of its own), the text's own line breaks kept. For help
// texts, which fit a terminal.
std::string Wrapped(const std::string& text, std::size_t width);

} // namespace text
