#pragma once

// What each command of rampctl sends, worked out from its typed words with the
// window's own conversions and request builders, before anything is sent.

#include "device/CallBatch.h"
#include "device/RampCommands.h"
#include "device/Requests.h"
#include "device/UsbDevices.h"
#include "protocol/RampProtocol.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace rampctl {

// One command as typed: its name and the texts of its arguments, unconverted.
// An absent option takes the window's default.
struct CommandWords {
    std::string name;
    // read and write
    std::optional<std::string> index;
    std::optional<std::string> value;
    std::optional<std::string> length;
    std::vector<std::string> bytes;
    // ramp
    std::optional<std::string> dac;
    std::optional<std::string> bias;
    std::optional<std::string> amplitude;
    std::optional<std::string> rampUp;
    std::optional<std::string> hold;
    std::optional<std::string> rampDown;
    std::optional<std::string> tickHz;
    bool loadOnly = false;
    bool dryRun = false;
    std::optional<std::string> plot; // --plot FILE: the ramp as an SVG picture
    bool samples = false;            // --samples: one period as CSV
    bool all = false;                // list --all: hubs too

    // start and stop (N or "all"), tick (HZ), range (CODE), list and udev-rule (VVVV:PPPP)
    std::optional<std::string> target;
    bool install = false; // udev-rule --install
};

// Words that parse but name nothing the window could send (a DAC beyond the
// three start buttons, malformed USB ids). Its message ends with a full stop.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using device::UsbIds;

// "VVVV:PPPP" with 4 hexadecimal digits each, as in a device setting.
// Throws UsageError.
UsbIds ParseUsbIds(const std::string& text);

// The library calls a command makes, in order.
using Exchanges = device::DeviceCalls;

// tick: the rate asked for, its divisor and the rate that gives.
struct SetTickRate {
    device::Tick tick;
};

// ramp --dry-run: the request it would send and the ramp's timing.
struct RampPreview {
    device::VendorRequest request;
    protocol::RampFields fields;
    device::Tick tick;
    std::optional<std::string> plot; // "-" for standard output
    bool samples = false;
};
struct ListDevices {
    std::optional<UsbIds> ids;
    bool hubs = false; // --all
};
struct PrintUdevRule {
    UsbIds ids;
    bool install = false; // write it, reload udev's rules and trigger these ids
};

using Action = std::variant<Exchanges, SetTickRate, RampPreview, ListDevices, PrintUdevRule>;

struct Command {
    std::string name;
    Action action;
};

// What a planned command asks: the device (its calls and the tick), nothing
// outside the program (a dry run), or the system (the USB listing, udev).
enum class Reach { Device, Nothing, System };
Reach ReachOf(const Action& action);

// Converts the command's texts in the order the window converts its fields;
// the first that fails throws text::ConversionError, device::CommandError or
// UsageError, and then nothing is sent.
Command PlanCommand(const CommandWords& words);

// The text the window's error box would show for a failed conversion: the
// message with a full stop, which the box adds when it is missing.
std::string ErrorBoxText(const std::exception& error);

} // namespace rampctl
