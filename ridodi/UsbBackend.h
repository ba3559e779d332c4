#pragma once

#include "ridodi/Backend.h"
#include "ridodi/Settings.h"

#include <functional>
#include <memory>
#include <string>

namespace ridodi {

// Receives one-line messages for standard error.
using MessageSink = std::function<void(const std::string&)>;

// A device on USB through libusb, opened on the first call that needs it and
// reopened after it went away and came back.
std::unique_ptr<Backend> makeUsbBackend(const UsbDevice& target, unsigned timeoutMs,
                                        MessageSink say);

} // namespace ridodi
