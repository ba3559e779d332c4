#pragma once

#include <cstdint>

namespace ridodi {

using Status = std::uint32_t;

// The Windows system error codes the library returns; the program turns them
// into text, so only the numbers live here.
namespace status {
inline constexpr Status Success = 0;
inline constexpr Status AccessDenied = 5;
inline constexpr Status NotEnoughMemory = 8;
inline constexpr Status GenFailure = 31; // a stall, or a device that misbehaved
inline constexpr Status NotSupported = 50;
inline constexpr Status InvalidParameter = 87;
inline constexpr Status Timeout = 121;
inline constexpr Status Busy = 170;
inline constexpr Status MoreData = 234;
inline constexpr Status Aborted = 995;
inline constexpr Status IoDeviceError = 1117;
inline constexpr Status NotConnected = 1167;
} // namespace status

} // namespace ridodi
