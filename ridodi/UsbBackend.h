#pragma once

#include "Backend.h"
#include "Messages.h"
#include "Settings.h"

#include <memory>

namespace ridodi {

// A device on USB through libusb, opened on the first call that needs it and
// reopened after it went away and came back. Why it could not be opened goes
// to `say`, once for each new reason.
std::unique_ptr<Backend> makeUsbBackend(const UsbDevice& target, unsigned timeoutMs,
                                        MessageSink say);

} // namespace ridodi
