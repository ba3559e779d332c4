/*
 * Settles which device setting the program starts with and where it came from, then words that for
 * the user. DeviceAtStart takes the first source that is not empty and runs the chooser only if
 * there is none or one was asked for. HandToLibrary writes the result to the same variable that
 * EnvironmentDevice reads, so the device must be settled before it is handed over.
 */
#include "ui/DeviceStart.h"

#include "device/DeviceSetting.h"
#include "ui/RememberedDevice.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdlib>

namespace ui {

namespace {

constexpr const char* HowToChoose =
    " To choose another, start rampgen with --choose-device, or name one with --device SPEC.";

std::string EnvironmentDevice() {
    // An unset variable gives a null pointer, which must not reach std::string; it becomes empty,
    // the same as a variable set to nothing.
    const char* value = std::getenv("RIDODI_DEVICE");
    return value != nullptr ? value : "";
}

} // namespace

NamedDevice FirstNamedDevice(const std::optional<std::string>& commandLine,
                             std::string_view environment,
                             const std::function<std::string()>& remembered,
                             std::string_view buildDefault) {
    if (commandLine && !commandLine->empty())
        return {DeviceSource::CommandLine, *commandLine};
    if (!environment.empty())
        return {DeviceSource::Environment, std::string(environment)};
    // Passed as a function, so the remembered setting is read only when neither the command line
    // nor the environment names a device.
    if (std::string setting = remembered(); !setting.empty())
        return {DeviceSource::Remembered, std::move(setting)};
    if (!buildDefault.empty())
        return {DeviceSource::BuildDefault, std::string(buildDefault)};
    return {};
}

NamedDevice DeviceAtStart(const CommandLine& options, const DeviceChooserRun& chooser) {
    NamedDevice named = FirstNamedDevice(options.device, EnvironmentDevice(), &RememberedDevice,
                                         device::BuildDefaultDevice());
    if (named.source != DeviceSource::None && !options.chooseDevice)
        return named;
    // The remembered setting is asked for again because named may come from a source that outranks
    // it.
    const std::optional<DeviceChoice> choice = chooser(named.setting, !RememberedDevice().empty());
    // Without a choice the device found above stands, even if that is the empty one with source
    // None.
    if (!choice)
        return named;
    // A kept choice leaves the remembered setting untouched. Otherwise it is replaced or, without
    // remember, removed, so an older one does not come back at the next start.
    if (!choice->kept) {
        if (choice->remember)
            RememberDevice(choice->setting);
        else
            ForgetDevice();
    }
    return {DeviceSource::Chooser, choice->setting};
}

void HandToLibrary(const NamedDevice& device) {
    if (!device.setting.empty())
        // qputenv rather than setenv: the same call builds on Windows.
        qputenv("RIDODI_DEVICE", QByteArray::fromStdString(device.setting));
}

std::string DeviceNote(const NamedDevice& device) {
    switch (device.source) {
    case DeviceSource::CommandLine:
        return "Device " + device.setting + ", named by --device.";
    case DeviceSource::Environment:
        return "Device " + device.setting + ", named by RIDODI_DEVICE.";
    case DeviceSource::Remembered:
        return "Device " + device.setting + ", the remembered choice." + HowToChoose;
    case DeviceSource::BuildDefault:
        return "Device " + device.setting + ", this build's default.";
    case DeviceSource::Chooser:
        return "Device " + device.setting + ", chosen at start." + HowToChoose;
    case DeviceSource::None:
        break;
    }
    return std::string("No device was chosen.") +
           " To choose one, start rampgen with --choose-device, or name one with --device SPEC.";
}

} // namespace ui
