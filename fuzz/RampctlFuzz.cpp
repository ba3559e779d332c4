// rampctl's command line and scripts from arbitrary bytes, on a recording
// device. Properties: a usage error (exit 2) sends nothing, and what a
// command sends is what its words asked for, never a number cut to fit.
//   first byte even: the rest is the argument vector, split at NULs;
//   first byte odd: the rest is a script, run through a memory file.
#include "FuzzInput.h"
#include "device/DeviceLibrary.h"
#include "protocol/RampProtocol.h"
#include "rampctl/CommandLine.h"
#include "rampctl/Commands.h"
#include "rampctl/Run.h"
#include "text/ParseInteger.h"

#include <sys/mman.h>
#include <unistd.h>

#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace {

class RecordingDevice final : public device::DeviceLibrary {
public:
    std::vector<device::VendorRequest> sent;
    int boardRanges = 0;

    device::Status Write(const device::VendorRequest& request) override {
        sent.push_back(request);
        return 0;
    }
    device::ReadResult Read(const device::VendorRequest& request) override {
        sent.push_back(request);
        return {0, {}};
    }
    device::Status SetBoardRange(std::uint32_t) override {
        ++boardRanges;
        return 0;
    }
};

// A typed number as the words gave it, independently of the request layer.
std::optional<std::int64_t> Typed(const std::optional<std::string>& word, std::int64_t absent) {
    if (!word)
        return absent;
    try {
        return text::ParseInteger(*word);
    } catch (...) {
        return std::nullopt;
    }
}

// A command that ran sent exactly what its words asked.
void CheckSent(const rampctl::CommandWords& words, const RecordingDevice& device) {
    if (words.name == "ramp" && !words.dryRun) {
        require(device.sent.size() == 1);
        const auto& request = device.sent[0];
        require(request.data && request.data->size() == protocol::RampRecordSize);
        const protocol::RampFields fields =
            protocol::DecodeRamp(std::span<const std::uint8_t, protocol::RampRecordSize>(
                request.data->data(), protocol::RampRecordSize));
        const protocol::RampFields d = protocol::DefaultRamp;
        require(Typed(words.dac, 0) == request.index);
        require(Typed(words.bias, d.bias) == fields.bias);
        require(Typed(words.amplitude, d.amplitude) == fields.amplitude);
        require(Typed(words.rampUp, d.rampUp) == fields.rampUp);
        require(Typed(words.hold, d.hold) == fields.hold);
        require(Typed(words.rampDown, d.rampDown) == fields.rampDown);
        require(request.value == (words.loadOnly ? protocol::ValueLoad : protocol::ValueRun));
    }
    if (words.name == "read" || words.name == "write") {
        require(device.sent.size() == 1);
        require(Typed(words.index, 0) == device.sent[0].index);
        require(Typed(words.value, 0) == device.sent[0].value);
        if (words.name == "read")
            require(Typed(words.length, 0x16) == std::int64_t(device.sent[0].data->size()));
    }
}

bool AsksTheSystem(const rampctl::CommandWords& words) {
    try {
        return rampctl::ReachOf(rampctl::PlanCommand(words).action) == rampctl::Reach::System;
    } catch (...) {
        return false;
    }
}

void RunArguments(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> words{"rampctl"};
    std::string word;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += static_cast<char>(byte);
        }
    }
    words.push_back(word);
    // A trace or a plot would write files wherever the input names them.
    for (const std::string& w : words)
        if (w.find("--trace") != std::string::npos || w.find("--plot") != std::string::npos)
            return;
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const auto parsed = rampctl::ParseArguments(static_cast<int>(words.size()), argv.data());
    const auto* invocation = std::get_if<rampctl::Invocation>(&parsed);
    if (invocation == nullptr || !invocation->command)
        return;
    // What asks the system (the USB listing, udev) is not this target's
    // business; a command that does not convert still runs, to send nothing.
    if (AsksTheSystem(*invocation->command))
        return;
    RecordingDevice device;
    const auto status = rampctl::RunCommand(*invocation->command, device, invocation->options.json);
    if (status == rampctl::UsageFailed)
        require(device.sent.empty() && device.boardRanges == 0);
    else
        CheckSent(*invocation->command, device);
}

void RunScript(std::span<const std::uint8_t> bytes) {
    const int fd = memfd_create("script", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) {
        close(fd);
        return;
    }
    // The script may not list devices (the system is no part of the target)
    // nor write a plot file.
    const std::string text(bytes.begin(), bytes.end());
    if (text.find("list") != std::string::npos || text.find("udev-rule") != std::string::npos ||
        text.find("--plot") != std::string::npos) {
        close(fd);
        return;
    }
    RecordingDevice device;
    const auto status = rampctl::RunScript("/proc/self/fd/" + std::to_string(fd), device, false);
    close(fd);
    if (status == rampctl::UsageFailed)
        require(device.sent.empty() && device.boardRanges == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    if ((data[0] & 1) == 0)
        RunArguments(rest);
    else
        RunScript(rest);
    return 0;
}
