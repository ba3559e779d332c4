#pragma once

#include "device/DeviceLibrary.h"
#include "rampctl/Commands.h"

#include <string>

namespace rampctl {

enum ExitStatus : int {
    AllAccepted = 0,  // every request was accepted
    DeviceFailed = 1, // the device returned a status other than 0
    UsageFailed = 2,  // a usage or conversion error: nothing was sent
};

// Runs one command from the program's arguments and prints its result, as
// text or as one JSON object.
ExitStatus RunCommand(const CommandWords& words, device::DeviceLibrary& library, bool json);

// Runs the commands of a script file ("-" for standard input), one a line.
// Every line is converted before the first is sent, so a typing error
// anywhere sends nothing; the run stops at the first line that fails and
// names it as FILE:LINE.
ExitStatus RunScript(const std::string& path, device::DeviceLibrary& library, bool json);

} // namespace rampctl
