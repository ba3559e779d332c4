#pragma once

#include <string>
#include <string_view>

namespace text {

// A message as an error box shows it: with a full stop, added when missing.
std::string ErrorText(std::string_view message);

} // namespace text
