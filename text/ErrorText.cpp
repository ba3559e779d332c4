/*
 * Closes a message with a full stop unless it ends in one.
 */
#include "text/ErrorText.h"

namespace text {

std::string ErrorText(std::string_view message) {
    std::string text(message);
    if (text.empty() || text.back() != '.')
        text += '.';
    return text;
}

} // namespace text
