/*
 * Builds the result by appending in list order; an empty list gives an empty string.
 */
#include "text/Joined.h"

namespace text {

std::string Joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string joined;
    for (const std::string& text : texts) {
        if (!joined.empty())
            joined += separator;
        joined += text;
    }
    return joined;
}

} // namespace text
