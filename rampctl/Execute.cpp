/*
 * Carries out a planned command and gathers what came of it in one Outcome: status and reason from
 * the device, a failure text, the output to print and the JSON details. Execute picks the path by
 * the kind of action. Exchanges run as a batch through the library, and a tick change takes the
 * same road as a batch of one write before its text and details are added. A preview works from
 * the waveform alone and sends nothing.
 */
#include "rampctl/Execute.h"

#include "device/RampWaveform.h"
#include "plot/Csv.h"
#include "plot/Picture.h"
#include "plot/Svg.h"
#include "protocol/RampProtocol.h"
#include "rampctl/WholeFile.h"
#include "text/HexText.h"
#include "text/Trim.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace rampctl {

namespace {

// Seconds as a person reads them: up to 9 significant digits, no trailing zeros.
std::string Seconds(double seconds) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g s", seconds);
    return digits;
}

// Only the low 16 bits count, so the result is four digits with zeros in front: 0x1A gives "001A".
std::string Hex4(unsigned value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFF);
    return digits;
}

Outcome Send(const Exchanges& exchanges, device::DeviceLibrary& library, bool withDetails) {
    device::BatchOutcome sent = device::RunCalls(library, exchanges);
    Outcome outcome;
    outcome.status = sent.status;
    outcome.reason = sent.reason();
    // Without a read in the batch, output and details stay empty; a read that brought no bytes
    // still reports "received" as 0 in the details.
    const bool read = std::any_of(exchanges.begin(), exchanges.end(), [](const auto& call) {
        return std::holds_alternative<device::ReadCall>(call);
    });
    if (read) {
        const std::string shown = text::Trim(text::BytesToHexText(sent.received));
        // Bytes of a failed batch are kept out of the output, but the details below still show
        // what arrived.
        if (sent.status == 0)
            outcome.output = shown;
        if (withDetails)
            outcome.details.text("bytes", shown)
                .numbers("data", sent.received)
                .number("received", static_cast<std::int64_t>(sent.received.size()));
    }
    return outcome;
}

// The text of a rate: whole hertz as such, else to 9 significant digits.
std::string Hertz(double hz) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g Hz", hz);
    return digits;
}

// "3000 Hz asked, 3000.75019 Hz given", or just the rate when it is exact.
std::string RateText(const device::Tick& tick) {
    std::string rate = std::to_string(tick.askedHz) + " Hz";
    // The comparison is exact, so any difference, however small, brings in the longer form.
    if (tick.givenHz != static_cast<double>(tick.askedHz))
        rate += " asked, " + Hertz(tick.givenHz) + " given";
    return rate;
}

JsonObject& TickDetails(JsonObject& details, const device::Tick& tick) {
    return details.number("tick_hz", tick.askedHz)
        .real("tick_hz_given", tick.givenHz)
        .number("divisor", tick.divisor);
}

Outcome SendTick(const SetTickRate& set, device::DeviceLibrary& library, bool withDetails) {
    Outcome outcome =
        Send({device::WriteCall{device::TickRequest(set.tick)}}, library, withDetails);
    // Send leaves the output empty for a write, so this line fills it; status and reason stay as
    // Send set them.
    outcome.output =
        "tick: " + RateText(set.tick) + ", divisor " + std::to_string(set.tick.divisor);
    TickDetails(outcome.details, set.tick);
    return outcome;
}

// One period as [seconds, value] pairs, the rows --samples prints as CSV.
std::vector<std::pair<double, std::int64_t>> SampleRows(const device::RampWaveform& wave) {
    std::vector<std::pair<double, std::int64_t>> rows;
    // Both ends of the period get a row: 4 ticks give 5 rows, ticks 0 to 4. Widening to 64 bits
    // before adding one keeps a 32-bit count at its maximum from wrapping to no rows.
    const std::uint64_t count = std::uint64_t{wave.periodTicks()} + 1;
    rows.reserve(count);
    for (std::uint64_t tick = 0; tick < count; ++tick)
        rows.emplace_back(wave.secondsAt(tick), wave.valueAt(tick));
    return rows;
}

// The record as the window's ramp data field shows it (trimmed), and the
// ramp's timing at the rate the divisor really gives, from the one waveform
// the window's preview and the Python module draw too.
Outcome Preview(const RampPreview& preview, bool withDetails) {
    // A plot to a file is written first, and then the samples or the report follow as output; a
    // plot to "-" ends the preview there.
    const device::RampWaveform wave(preview.fields, preview.tick.divisor);
    // The request's data is dereferenced without a test, so a preview must carry its record bytes.
    const std::string record = text::Trim(text::BytesToHexText(*preview.request.data));
    Outcome outcome;
    if (preview.plot) {
        std::string svg = plot::Svg(plot::Layout(wave));
        if (*preview.plot == "-") {
            // The picture alone on standard output, as a pipe expects it.
            if (!svg.empty() && svg.back() == '\n')
                svg.pop_back();
            // The details take their copy before the move below gives the string away.
            if (withDetails)
                outcome.details.text("svg", svg);
            outcome.output = std::move(svg);
            return outcome;
        }
        // An empty string means the file was written. On failure neither samples nor report is
        // made, so the outcome holds just the failure.
        if (std::string failure = WriteWholeFile(*preview.plot, svg); !failure.empty()) {
            outcome.failure = std::move(failure);
            return outcome;
        }
    }
    if (preview.samples) {
        std::string csv = plot::Csv(wave);
        // One final newline is dropped here as for the picture; the report below ends without one
        // too.
        if (!csv.empty() && csv.back() == '\n')
            csv.pop_back();
        outcome.output = std::move(csv);
        // The rows are computed again from the waveform, not parsed from the CSV, and only when
        // details are wanted, since there is one for each tick.
        if (withDetails)
            outcome.details.pairs("samples", SampleRows(wave));
        return outcome;
    }
    // The rate asked for may not be one the divisor gives exactly.
    const std::string rate = RateText(preview.tick);
    outcome.output = "record:    " + record + "\n" + "request:   C6 value " +
                     Hex4(preview.request.value) + " index " + Hex4(preview.request.index) + "\n" +
                     "tick:      " + rate + ", divisor " + std::to_string(preview.tick.divisor) +
                     ", " + Seconds(wave.tickSeconds()) + "\n" +
                     "ramp-up:   " + Seconds(wave.rampUp().seconds) + "\n" +
                     "hold:      " + Seconds(wave.hold().seconds) + "\n" +
                     "ramp-down: " + Seconds(wave.rampDown().seconds) + "\n" +
                     "period:    " + Seconds(wave.period().seconds);
    // These are filled whatever withDetails says. The times go in as full doubles, while the text
    // above rounds them to 9 significant digits.
    outcome.details.text("record", record)
        .number("value", preview.request.value)
        .number("index", preview.request.index);
    TickDetails(outcome.details, preview.tick)
        .real("tick_s", wave.tickSeconds())
        .real("ramp_up_s", wave.rampUp().seconds)
        .real("hold_s", wave.hold().seconds)
        .real("ramp_down_s", wave.rampDown().seconds)
        .real("period_s", wave.period().seconds);
    return outcome;
}

} // namespace

Outcome Execute(const Command& command, device::DeviceLibrary& library, bool withDetails) {
    // The visitor holds the library by reference, so it must not outlive this call. A new kind of
    // action needs an overload here before std::visit compiles.
    struct Visitor {
        device::DeviceLibrary& library;
        bool withDetails;
        Outcome operator()(const Exchanges& exchanges) const {
            return Send(exchanges, library, withDetails);
        }
        Outcome operator()(const SetTickRate& set) const {
            return SendTick(set, library, withDetails);
        }
        Outcome operator()(const RampPreview& preview) const {
            return Preview(preview, withDetails);
        }
        // These two get neither the library nor withDetails, so what they return does not depend
        // on either.
        Outcome operator()(const ListDevices& list) const { return ListUsbDevices(list); }
        Outcome operator()(const PrintUdevRule& rule) const { return UdevRule(rule); }
    };
    return std::visit(Visitor{library, withDetails}, command.action);
}

} // namespace rampctl
