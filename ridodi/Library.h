#pragma once

#include "Backend.h"
#include "Status.h"
#include "ridodi.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace ridodi {

// A device opened by its setting, by the number openHandle gave it. Numbers
// are never reused, so a call on a closed handle finds nothing rather than
// another device. 0 is the process's default device.
using HandleId = std::uintptr_t;
constexpr HandleId DefaultDevice = 0;

// What the exported functions do: check the arguments, pick the default
// device from the settings on first use, call the device and trace the call.
// The calls to one device are serialised, so the backends need no locks of
// their own; calls to different devices run at once. `selected` false (a
// wrong device selector) refuses the call with InvalidParameter, unsent, as
// does a handle that is not open.
Status vendorWrite(HandleId handle, bool selected, std::uint8_t request, std::uint16_t value,
                   std::uint16_t index, std::uint32_t size, const std::uint8_t* data);
Status vendorRead(HandleId handle, bool selected, std::uint8_t request, std::uint16_t value,
                  std::uint16_t index, std::uint32_t* size, std::uint8_t* data);
Status boardRange(HandleId handle, bool selected, std::uint32_t range);

// The same on the default device, named by the device selector.
inline Status vendorWrite(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                          std::uint16_t index, std::uint32_t size, const std::uint8_t* data) {
    return vendorWrite(DefaultDevice, device == DeviceSelector, request, value, index, size, data);
}
inline Status vendorRead(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                         std::uint16_t index, std::uint32_t* size, std::uint8_t* data) {
    return vendorRead(DefaultDevice, device == DeviceSelector, request, value, index, size, data);
}
inline Status boardRange(std::uint32_t device, std::uint32_t range) {
    return boardRange(DefaultDevice, device == DeviceSelector, range);
}

// A handle for `setting` ("" for the default device), or InvalidParameter
// for a malformed one, whose reason is said.
Status openHandle(std::string_view setting, HandleId& handle);
// Waits for a call in flight on the handle, then closes its device; later
// calls on it are refused. A handle that is not open is ignored.
void closeHandle(HandleId handle);

// Closes the device and the trace and forgets the settings and the
// once-only messages, so the next call starts as the first call of a fresh
// process would.
void resetLibraryState();
// The same, but the settings are read now and the calls go to `backend`,
// whatever device they name: a test's way to a backend that misbehaves.
void resetLibraryState(std::unique_ptr<Backend> backend);

} // namespace ridodi
