#pragma once

#include "device/DeviceLibrary.h"
#include "rampctl/Commands.h"
#include "rampctl/Json.h"

#include <optional>
#include <string>

namespace rampctl {

// What a command did: the device's status (0 when it sent nothing), what it
// prints on success, and the members its JSON object adds.
struct Outcome {
    device::Status status = 0;
    std::optional<std::string> output; // lines without the last line break
    JsonObject details;
    std::string failure; // a failure of this program's own (a plot it could not write)
    std::string note;    // said on standard error, not a failure ("no USB devices")
    std::string reason;  // what the library said about the calls, "; " between messages
};

// Sends the command's requests in order, through the same command layer as
// the window. Every request is sent even after one fails, so that a stop of
// all DACs stops every one it can; the status is the first that is not 0.
// `withDetails` false leaves out the JSON members of the exchanges, which
// only --json prints.
Outcome Execute(const Command& command, device::DeviceLibrary& library, bool withDetails = true);

// list and udev-rule, which ask the system rather than the device.
Outcome ListUsbDevices(const ListDevices& list);
Outcome UdevRule(const PrintUdevRule& rule);
// udev-rule --install: needs root; refused otherwise, with the sudo command.
Outcome InstallUdevRule(const UsbIds& ids);

} // namespace rampctl
