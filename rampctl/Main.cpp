// rampctl: the ramp generator from a terminal and from scripts.
#include "device/AmbiguousDevice.h"
#include "device/DeviceSetting.h"
#include "device/RidodiLibrary.h"
#include "rampctl/CommandLine.h"
#include "rampctl/Output.h"
#include "rampctl/Run.h"

#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

// The device library reads its settings from the environment on its first
// call, so the options become those variables before anything is sent.
void SetLibraryEnvironment(const rampctl::GlobalOptions& options) {
    if (options.device)
        setenv("RIDODI_DEVICE", options.device->c_str(), 1);
    if (options.timeoutMs)
        setenv("RIDODI_TIMEOUT_MS", options.timeoutMs->c_str(), 1);
    if (options.trace)
        setenv("RIDODI_TRACE", options.trace->c_str(), 1);
    if (options.traceTime)
        setenv("RIDODI_TRACE_TIME", "1", 1);
}

// list, udev-rule and a dry run ask nothing of the device.
bool ReachesTheDevice(const rampctl::Invocation& invocation) {
    if (!invocation.command)
        return true; // a script
    const rampctl::CommandWords& words = *invocation.command;
    return words.name != "list" && words.name != "udev-rule" && !words.dryRun;
}

// The library's own message names its variable, as it must for every
// program; a person at rampctl is better told its option, and where to find
// a device's setting.
constexpr const char* NoDeviceHint =
    "rampctl: name a device with --device: --device sim for the simulated ramp generator,\n"
    "or a USB device's setting as 'rampctl list' prints it (its first word)";

bool NoDeviceNamed() {
    return device::DefaultDeviceSetting().empty();
}

int Run(int argc, char** argv) {
    auto parsed = rampctl::ParseArguments(argc, argv);
    if (const auto* early = std::get_if<rampctl::EarlyExit>(&parsed))
        return early->status;
    const auto& invocation = std::get<rampctl::Invocation>(parsed);
    SetLibraryEnvironment(invocation.options);
    if (ReachesTheDevice(invocation)) {
        if (const auto ambiguous = device::AmbiguousDevice("")) {
            std::fprintf(stderr, "rampctl: %s\n", ambiguous->c_str());
            return rampctl::UsageFailed;
        }
    }
    if (invocation.serve)
        return rampctl::RunServe(*invocation.serve);
    const bool noDevice = ReachesTheDevice(invocation) && NoDeviceNamed();
    device::RidodiLibrary library;
    const int status =
        invocation.command
            ? rampctl::RunCommand(*invocation.command, library, invocation.options.json)
            : rampctl::RunScript(*invocation.options.script, library, invocation.options.json);
    if (noDevice && status == rampctl::DeviceFailed)
        std::fprintf(stderr, "%s\n", NoDeviceHint);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    return rampctl::FinishOutput(Run(argc, argv));
}
