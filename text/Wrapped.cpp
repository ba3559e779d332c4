/*
 * Fills lines greedily, word by word, counting bytes as columns.
 */
#include "text/Wrapped.h"

#include <algorithm>

namespace text {

std::string Wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t column = 0;
    std::size_t start = 0;
    // Equality lets an empty last word through; end + 1 then passes the size and stops the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", start), text.size());
        const std::string word = text.substr(start, end - start);
        // The 1 is the joining blank: at width 10, column 5 takes four more letters, not five.
        if (column > 0 && column + 1 + word.size() > width) {
            out += '\n';
            column = 0;
        } else if (column > 0) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        if (end < text.size() && text[end] == '\n') {
            out += '\n';
            column = 0;
        }
        start = end + 1;
    }
    return out;
}

} // namespace text
