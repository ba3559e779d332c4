#pragma once

#include <string>
#include <string_view>

namespace text {

// Removes leading and trailing characters whose code is below 33.
std::string Trim(std::string_view text);

} // namespace text
