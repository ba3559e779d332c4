#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace text {

// The texts one after another with `separator` between them.
std::string Joined(const std::vector<std::string>& texts, std::string_view separator);

} // namespace text
