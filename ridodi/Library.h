#pragma once

#include "ridodi/Backend.h"
#include "ridodi/Status.h"

#include <cstdint>
#include <memory>

namespace ridodi {

// What the three exported functions do: check the arguments, pick the
// backend from the settings on first use, call it and trace the call. Calls
// are serialised, so the backends need no locks of their own.
Status vendorWrite(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                   std::uint16_t index, std::uint32_t size, const std::uint8_t* data);
Status vendorRead(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                  std::uint16_t index, std::uint32_t* size, std::uint8_t* data);
Status boardRange(std::uint32_t device, std::uint32_t range);

// Closes the device and the trace and forgets the settings and the
// once-only messages, so the next call starts as the first call of a fresh
// process would.
void resetLibraryState();
// The same, but the settings are read now and the calls go to `backend`,
// whatever device they name: a test's way to a backend that misbehaves.
void resetLibraryState(std::unique_ptr<Backend> backend);

} // namespace ridodi
