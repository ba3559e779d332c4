#pragma once

#include "ui/CommandLine.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

// Where the device the window opens on was named.
enum class DeviceSource { CommandLine, Environment, Remembered, BuildDefault, Chooser, None };

struct NamedDevice {
    DeviceSource source = DeviceSource::None;
    std::string setting; // in RIDODI_DEVICE's syntax; empty for None
};

// The first that names a device, in this order: --device, RIDODI_DEVICE, the
// remembered choice (asked for only when needed), the build's default. An
// empty text names nothing, as the library reads RIDODI_DEVICE set but empty.
NamedDevice FirstNamedDevice(const std::optional<std::string>& commandLine,
                             std::string_view environment,
                             const std::function<std::string()>& remembered,
                             std::string_view buildDefault);

// What the chooser gave: a device and whether to remember it.
struct DeviceChoice {
    std::string setting;
    bool remember = false;
    // The chooser has already remembered or forgotten it, or told the user
    // why it could not: nothing is left to write.
    bool kept = false;
};

// Shows the device chooser with `current` selected where it is listed, and
// "Remember this choice" ticked when a choice is remembered; nullopt on Cancel.
using DeviceChooserRun =
    std::function<std::optional<DeviceChoice>(const std::string& current, bool remembered)>;

// The device the window opens on. The chooser runs when nothing names a
// device, or with --choose-device; its choice is then remembered, or the
// remembered one forgotten, as the box says. Cancel leaves the device as it
// was named, which is none when the chooser ran for want of a name.
NamedDevice DeviceAtStart(const CommandLine& options, const DeviceChooserRun& chooser);

// Makes `device` the library's through RIDODI_DEVICE; it must come before
// the library's first call, which reads the variable.
void HandToLibrary(const NamedDevice& device);

// The last paragraph of the status strip's tooltip: which device, where it
// came from, and how to choose another where that is not plain.
std::string DeviceNote(const NamedDevice& device);

} // namespace ui
