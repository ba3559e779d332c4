#pragma once

#include <string>
#include <string_view>

namespace rampctl {

// A device's text as a terminal may show it: control characters (C0, DEL
// and C1, an escape sequence's start among them), the backslash and the
// double quote written as escapes ("\x1b", "\\", "\""), so a device's string
// can neither break its line nor command the terminal.
std::string PrintableText(std::string_view text);

} // namespace rampctl
