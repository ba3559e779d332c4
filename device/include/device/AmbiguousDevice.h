#pragma once

#include "device/RampCommands.h"

#include <optional>
#include <string>

namespace device {

// A USB device named by its ids alone while several attached devices carry
// them: the library would open whichever it finds first, and every call would
// go to a device nobody chose. Its message lists the devices by their exact
// settings.
class AmbiguousDeviceError : public CommandError {
public:
    using CommandError::CommandError;
};

// The error's message for `setting` ("" for the process's default device),
// or nothing when it names one device, or none is attached.
std::optional<std::string> AmbiguousDevice(const std::string& setting);

// Throws AmbiguousDeviceError where AmbiguousDevice has a message. Every
// program but the window, which opens one and says which, checks here
// before it sends anything.
void RefuseAmbiguousDevice(const std::string& setting);

} // namespace device
