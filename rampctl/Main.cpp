// rampctl: the ramp generator from a terminal and from scripts.
#include "device/DeviceSetting.h"
#include "device/RidodiLibrary.h"
#include "rampctl/AmbiguousDevice.h"
#include "rampctl/CommandLine.h"
#include "rampctl/Output.h"
#include "rampctl/Run.h"

#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

namespace {

// The device library reads its settings from the environment on its first
// call, so the options become those variables before anything is sent.
void SetLibraryEnvironment(const rampctl::GlobalOptions& options) {
    if (options.device)
        rampctl::platform::SetEnvironment("RIDODI_DEVICE", *options.device);
    if (options.timeoutMs)
        rampctl::platform::SetEnvironment("RIDODI_TIMEOUT_MS", *options.timeoutMs);
    if (options.trace)
        rampctl::platform::SetEnvironment("RIDODI_TRACE", *options.trace);
    if (options.traceTime)
        rampctl::platform::SetEnvironment("RIDODI_TRACE_TIME", "1");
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
    const char* named = std::getenv("RIDODI_DEVICE");
    return (named == nullptr || *named == '\0') && device::BuildDefaultDevice().empty();
}

int Run(int argc, char** argv) {
    auto parsed = rampctl::ParseArguments(argc, argv);
    if (const auto* early = std::get_if<rampctl::EarlyExit>(&parsed))
        return early->status;
    const auto& invocation = std::get<rampctl::Invocation>(parsed);
    SetLibraryEnvironment(invocation.options);
    if (ReachesTheDevice(invocation)) {
        const char* named = std::getenv("RIDODI_DEVICE");
        if (const auto ambiguous = rampctl::AmbiguousDevice(named != nullptr ? named : "")) {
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
    rampctl::platform::UseBinaryStandardStreams();
    std::vector<std::string> arguments = rampctl::platform::Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return rampctl::FinishOutput(Run(static_cast<int>(arguments.size()), pointers.data()));
}
