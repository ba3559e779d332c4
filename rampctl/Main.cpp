// rampctl: the ramp generator from a terminal and from scripts.
#include "device/AmbiguousDevice.h"
#include "device/DeviceSetting.h"
#include "device/RidodiLibrary.h"
#include "rampctl/CommandLine.h"
#include "rampctl/Commands.h"
#include "rampctl/Output.h"
#include "rampctl/Run.h"

#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <utility>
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

// list, udev-rule and a dry run ask nothing of the device; nor does a
// command that does not convert, which sends nothing and says why.
bool ReachesTheDevice(const rampctl::Invocation& invocation) {
    if (!invocation.command || invocation.serve)
        return true; // a script, or the server
    try {
        const rampctl::Command command = rampctl::PlanCommand(*invocation.command);
        return rampctl::ReachOf(command.action) == rampctl::Reach::Device;
    } catch (const std::exception&) {
        return false;
    }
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

// With no device named, rampctl's hint comes before the first call that
// really goes to the device, so it precedes the library's line about its
// variable; a dry run or a plot that fails never reaches here.
class HintingLibrary final : public device::DeviceLibrary {
public:
    explicit HintingLibrary(device::DeviceLibrary& library) : library_(library) {}

    device::Status Write(const device::VendorRequest& request) override {
        Hint();
        return library_.Write(request);
    }
    device::ReadResult Read(const device::VendorRequest& request) override {
        Hint();
        return library_.Read(request);
    }
    device::Status SetBoardRange(std::uint32_t range) override {
        Hint();
        return library_.SetBoardRange(range);
    }
    std::vector<std::string> TakeMessages() override { return library_.TakeMessages(); }

private:
    void Hint() {
        if (std::exchange(hinted_, true))
            return;
        std::fprintf(stderr, "%s\n", NoDeviceHint);
        std::fflush(stderr);
    }

    device::DeviceLibrary& library_;
    bool hinted_ = false;
};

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
    device::RidodiLibrary opened;
    HintingLibrary hinting(opened);
    device::DeviceLibrary& library =
        NoDeviceNamed() ? static_cast<device::DeviceLibrary&>(hinting) : opened;
    return invocation.command
               ? rampctl::RunCommand(*invocation.command, library, invocation.options.json)
               : rampctl::RunScript(*invocation.options.script, library, invocation.options.json);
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
