#pragma once

#include <cstdint>
#include <string>

namespace device {

// "<code>: <system text>" for the status strip; the text is empty for a code
// the system table does not know, so the result then ends with ": ".
std::string StatusText(std::uint32_t status);

} // namespace device
