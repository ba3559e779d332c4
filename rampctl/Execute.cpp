#include "rampctl/Execute.h"

#include "protocol/RampProtocol.h"
#include "text/HexText.h"
#include "text/Trim.h"

#include <cstdio>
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

    device::Status operator()(const Write& write) const { return library.Write(write.request); }
    device::Status operator()(const Read& read) const {
        const device::ReadResult result = library.Read(read.request);
        const std::string shown = text::Trim(text::BytesToHexText(result.received));
        if (result.status == 0)
            outcome.output = shown;
        outcome.details.text("bytes", shown)
            .number("received", static_cast<std::int64_t>(result.received.size()));
        return result.status;
    }
    device::Status operator()(const SetBoardRange& range) const {
        return library.SetBoardRange(range.code);
    }
};

Outcome Send(const Exchanges& exchanges, device::DeviceLibrary& library) {
    Outcome outcome;
    for (const Exchange& exchange : exchanges) {
        const device::Status status = std::visit(Sender{library, outcome}, exchange);
        if (outcome.status == 0)
            outcome.status = status;
    }
    return outcome;
}

// The record as the window's ramp data field shows it (trimmed), and the
// ramp's corners in time at the tick the divisor gives: one tick is divisor
// periods of the 4 MHz clock.
Outcome Preview(const RampPreview& preview) {
    const device::Bytes& data = *preview.request.data;
    const protocol::RampFields ramp =
        protocol::DecodeRamp(std::span<const std::uint8_t, protocol::RampRecordSize>(
            data.data(), protocol::RampRecordSize));
    const double tick = static_cast<double>(preview.divisor) / device::TickClockHz;
    const double up = ramp.rampUp * tick;
    const double hold = ramp.hold * tick;
    const double down = ramp.rampDown * tick;
    const double period = up + hold + down;
    const std::string record = text::Trim(text::BytesToHexText(data));

    Outcome outcome;
    outcome.output = "record:    " + record + "\n" + "request:   C6 value " +
                     Hex4(preview.request.value) + " index " + Hex4(preview.request.index) + "\n" +
                     "tick:      " + std::to_string(preview.tickHz) + " Hz, divisor " +
                     std::to_string(preview.divisor) + ", " + Seconds(tick) + "\n" +
                     "ramp-up:   " + Seconds(up) + "\n" + "hold:      " + Seconds(hold) + "\n" +
                     "ramp-down: " + Seconds(down) + "\n" + "period:    " + Seconds(period);
    outcome.details.text("record", record)
        .number("value", preview.request.value)
        .number("index", preview.request.index)
        .number("tick_hz", preview.tickHz)
        .number("divisor", preview.divisor)
        .real("tick_s", tick)
        .real("ramp_up_s", up)
        .real("hold_s", hold)
        .real("ramp_down_s", down)
        .real("period_s", period);
    return outcome;
}

} // namespace

Outcome Execute(const Command& command, device::DeviceLibrary& library) {
    struct Visitor {
        device::DeviceLibrary& library;
        Outcome operator()(const Exchanges& exchanges) const { return Send(exchanges, library); }
        Outcome operator()(const RampPreview& preview) const { return Preview(preview); }
        Outcome operator()(const ListDevices& list) const { return ListUsbDevices(list); }
        Outcome operator()(const PrintUdevRule& rule) const { return UdevRule(rule); }
    };
    return std::visit(Visitor{library}, command.action);
}

} // namespace rampctl
