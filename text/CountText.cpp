/*
 * Prints a count in hex; 32 bits give at most eight digits.
 */
#include "text/CountText.h"

#include <cstdio>

namespace text {

std::string CountText(std::uint32_t count) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X", static_cast<unsigned>(count));
    return buffer;
}

} // namespace text
