#pragma once

#include <cstdint>
#include <string_view>

namespace device {

// Stand-in for the Windows system message table: the system's text for an
// error code, as the system gives it (ending in a line break), or an empty
// view for a code it has no text for.
std::string_view SystemMessageText(std::uint32_t code);

} // namespace device
