/*
 * Joins a status code and its trimmed system text: "5: Access is denied."
 */
#include "device/StatusText.h"

#include "device/SystemMessages.h"
#include "text/Trim.h"

namespace device {

std::string StatusText(std::uint32_t status) {
    return std::to_string(status) + ": " + text::Trim(SystemMessageText(status));
}

} // namespace device
