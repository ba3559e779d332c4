#pragma once

#include "Status.h"

namespace ridodi {

// The status for a libusb result code (an enum libusb_error value). Only the
// USB backend sees libusb codes; everything past it sees system error codes.
Status statusFromLibusb(int code);

} // namespace ridodi
