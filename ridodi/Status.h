/*
 * Gives status codes from ridodi.h a fixed 32-bit type and short names in a namespace of their
 * own. The values are taken from the public names and not repeated as numbers, so the two cannot
 * drift apart, and a code returned inside the library needs no translation for its callers.
 */
#pragma once

#include "ridodi.h"

#include <cstdint>

namespace ridodi {

using Status = std::uint32_t;

// The public status codes under the names the library's own code uses.
namespace status {
inline constexpr Status Success = RIDODI_STATUS_SUCCESS;
inline constexpr Status AccessDenied = RIDODI_STATUS_ACCESS_DENIED;
inline constexpr Status NotEnoughMemory = RIDODI_STATUS_NOT_ENOUGH_MEMORY;
inline constexpr Status GenFailure = RIDODI_STATUS_GEN_FAILURE;
inline constexpr Status NotSupported = RIDODI_STATUS_NOT_SUPPORTED;
inline constexpr Status InvalidParameter = RIDODI_STATUS_INVALID_PARAMETER;
inline constexpr Status Timeout = RIDODI_STATUS_TIMEOUT;
inline constexpr Status Busy = RIDODI_STATUS_BUSY;
inline constexpr Status MoreData = RIDODI_STATUS_MORE_DATA;
inline constexpr Status Aborted = RIDODI_STATUS_ABORTED;
inline constexpr Status IoDeviceError = RIDODI_STATUS_IO_DEVICE_ERROR;
inline constexpr Status NotConnected = RIDODI_STATUS_NOT_CONNECTED;
} // namespace status

} // namespace ridodi
