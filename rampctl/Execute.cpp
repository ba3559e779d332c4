#include "rampctl/Execute.h"

#include "Platform.h"

#include "device/RampWaveform.h"
#include "plot/Csv.h"
#include "plot/Picture.h"
#include "plot/Svg.h"
#include "protocol/RampProtocol.h"
#include "text/HexText.h"
#include "text/Trim.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>

namespace rampctl {

namespace {

// Seconds as a person reads them: up to 9 significant digits, no trailing zeros.
std::string Seconds(double seconds) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g s", seconds);
    return digits;
}

std::string Hex4(unsigned value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFF);
    return digits;
}

struct Sender {
    device::DeviceLibrary& library;
    Outcome& outcome;
    bool withDetails;

    device::Status operator()(const Write& write) const { return library.Write(write.request); }
    device::Status operator()(const Read& read) const {
        const device::ReadResult result = library.Read(read.request);
        const std::string shown = text::Trim(text::BytesToHexText(result.received));
        if (result.status == 0)
            outcome.output = shown;
        if (withDetails)
            outcome.details.text("bytes", shown)
                .numbers("data", result.received)
                .number("received", static_cast<std::int64_t>(result.received.size()));
        return result.status;
    }
    device::Status operator()(const SetBoardRange& range) const {
        return library.SetBoardRange(range.code);
    }
};

Outcome Send(const Exchanges& exchanges, device::DeviceLibrary& library, bool withDetails) {
    Outcome outcome;
    for (const Exchange& exchange : exchanges) {
        const device::Status status = std::visit(Sender{library, outcome, withDetails}, exchange);
        if (outcome.status == 0)
            outcome.status = status;
    }
    return outcome;
}

// The text of a rate: whole hertz as such, else to 9 significant digits.
std::string Hertz(double hz) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g Hz", hz);
    return digits;
}

// The record as the window's ramp data field shows it (trimmed), and the
// ramp's timing at the rate the divisor really gives, from the one waveform
// the window's preview and the Python module draw too.
Outcome Preview(const RampPreview& preview) {
    const device::RampWaveform wave(preview.fields, preview.divisor);
    const std::string record = text::Trim(text::BytesToHexText(*preview.request.data));
    Outcome outcome;
    if (preview.plot) {
        const std::string svg = plot::Svg(plot::Layout(wave));
        std::FILE* file = platform::OpenForWriting(*preview.plot);
        const bool written = file != nullptr &&
                             std::fwrite(svg.data(), 1, svg.size(), file) == svg.size() &&
                             std::fflush(file) == 0;
        const int error = errno;
        if (file != nullptr && std::fclose(file) != 0 && written) {
            outcome.failure = "cannot write '" + *preview.plot + "': " + std::strerror(errno);
            return outcome;
        }
        if (!written) {
            outcome.failure = "cannot write '" + *preview.plot + "': " + std::strerror(error);
            return outcome;
        }
    }
    if (preview.samples) {
        std::string csv = plot::Csv(wave);
        if (!csv.empty() && csv.back() == '\n')
            csv.pop_back();
        outcome.output = std::move(csv);
        return outcome;
    }
    // The rate asked for may not be one the divisor gives exactly.
    const double given = wave.rateHz();
    std::string rate = std::to_string(preview.tickHz) + " Hz";
    if (given != static_cast<double>(preview.tickHz))
        rate += " asked, " + Hertz(given) + " given";
    outcome.output = "record:    " + record + "\n" + "request:   C6 value " +
                     Hex4(preview.request.value) + " index " + Hex4(preview.request.index) + "\n" +
                     "tick:      " + rate + ", divisor " + std::to_string(preview.divisor) + ", " +
                     Seconds(wave.tickSeconds()) + "\n" +
                     "ramp-up:   " + Seconds(wave.rampUp().seconds) + "\n" +
                     "hold:      " + Seconds(wave.hold().seconds) + "\n" +
                     "ramp-down: " + Seconds(wave.rampDown().seconds) + "\n" +
                     "period:    " + Seconds(wave.period().seconds);
    outcome.details.text("record", record)
        .number("value", preview.request.value)
        .number("index", preview.request.index)
        .number("tick_hz", preview.tickHz)
        .real("tick_hz_given", given)
        .number("divisor", preview.divisor)
        .real("tick_s", wave.tickSeconds())
        .real("ramp_up_s", wave.rampUp().seconds)
        .real("hold_s", wave.hold().seconds)
        .real("ramp_down_s", wave.rampDown().seconds)
        .real("period_s", wave.period().seconds);
    return outcome;
}

} // namespace

Outcome Execute(const Command& command, device::DeviceLibrary& library, bool withDetails) {
    struct Visitor {
        device::DeviceLibrary& library;
        bool withDetails;
        Outcome operator()(const Exchanges& exchanges) const {
            return Send(exchanges, library, withDetails);
        }
        Outcome operator()(const RampPreview& preview) const { return Preview(preview); }
        Outcome operator()(const ListDevices& list) const { return ListUsbDevices(list); }
        Outcome operator()(const PrintUdevRule& rule) const { return UdevRule(rule); }
    };
    return std::visit(Visitor{library, withDetails}, command.action);
}

} // namespace rampctl
