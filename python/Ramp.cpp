/*
 * Works out ramps for Python without a device: the record that a set of fields encodes to, and an
 * object giving the times and values of one period. Both functions pass their Python integers
 * through FieldsOf, so they accept and refuse the same fields; waveform() also puts its rate
 * through the tick rule. Numbers travel to the device layer as decimal text, so the range checks
 * are made there and not repeated here.
 */
#include "Ramp.h"

#include "Arguments.h"

#include "Errors.h"
#include "device/RampWaveform.h"
#include "device/Requests.h"

#include <pybind11/stl.h>

#include <utility>
#include <vector>

namespace rampgen_python {

namespace {

using device::RampWaveform;

// The ramp panel's fields, checked as Device.ramp checks them.
protocol::RampFields FieldsOf(const Integer& bias, const Integer& amplitude, const Integer& up,
                              const Integer& hold, const Integer& down) {
    // As text, a number too large for its field is still whole when the converter judges it; a
    // cast to 16 bits here would quietly turn 65536 into 0.
    return Converted([&] {
        device::Ramp ramp;
        // The initialiser goes by position and its values are all text, so two of them swapped
        // would still compile. The first slot has no counterpart among the arguments and stays
        // empty.
        device::ConvertRamp({std::nullopt, DecimalText(bias), DecimalText(amplitude),
                             DecimalText(up), DecimalText(hold), DecimalText(down)},
                            device::Fit::Checked, ramp);
        return ramp.fields;
    });
}

// Bias 0, amplitude 2000, up 100, hold 50 and down 20 give the bytes 00 00 D0 07 64 00 32 00 14,
// 2000 being 0x07D0 with its low byte first.
py::bytes RampRecord(const Integer& bias, const Integer& amplitude, const Integer& up,
                     const Integer& hold, const Integer& down) {
    const protocol::RampRecord record =
        protocol::EncodeRamp(FieldsOf(bias, amplitude, up, hold, down));
    // The size is passed because a record may hold zero bytes, at which a C string would end. The
    // bytes object has its own copy, so the local record may go.
    return py::bytes(reinterpret_cast<const char*>(record.data()), record.size());
}

// The tick rate goes through the tick command's own rules, so a waveform is
// never drawn for a rate Device.tick would refuse.
RampWaveform WaveformOf(const Integer& bias, const Integer& amplitude, const Integer& up,
                        const Integer& hold, const Integer& down, const Integer& tickHz) {
    // The fields are converted before the rate, so when both are wrong the error is about the
    // field.
    const protocol::RampFields fields = FieldsOf(bias, amplitude, up, hold, down);
    const device::Tick tick =
        Converted([&] { return device::TickOf(DecimalText(tickHz), device::Fit::Checked); });
    // The waveform is built from the divisor and not from the rate asked for, so its times follow
    // the rate the divisor gives. For 3000 Hz the 4 MHz clock would need 1333.3 periods a tick,
    // which no whole divisor matches.
    return RampWaveform(fields, tick.divisor);
}

using Points = std::vector<std::pair<double, std::uint16_t>>;

// Copied into pairs, which pybind11/stl.h turns into a list of tuples, so the corner type needs no
// binding of its own.
Points Corners(const RampWaveform& wave) {
    Points points;
    for (const auto& corner : wave.corners())
        points.emplace_back(corner.seconds, corner.value);
    return points;
}

// From the start to the end of one period, both included; a ramp of no
// length is one point. At most 65535 + 65535 + 255 + 1 points.
Points Samples(const RampWaveform& wave) {
    Points points;
    const std::uint32_t period = wave.periodTicks();
    points.reserve(period + 1);
    // The <= adds the end point: a period of 170 ticks gives 171 points, the last of them where
    // the next period starts. The 64-bit counter can pass any 32-bit period, so the loop ends
    // whatever the period is.
    for (std::uint64_t tick = 0; tick <= period; ++tick)
        points.emplace_back(wave.secondsAt(tick), wave.valueAt(tick));
    return points;
}

} // namespace

void AddRamp(py::module_& module) {
    using namespace pybind11::literals;
    // Both functions take their defaults from this one constant, so calls without arguments
    // describe the same ramp, and the signatures help() shows follow the constant.
    const protocol::RampFields ramp = protocol::DefaultRamp;

    module.def("ramp_record", &RampRecord, "bias"_a = ramp.bias, "amplitude"_a = ramp.amplitude,
               "up"_a = ramp.rampUp, "hold"_a = ramp.hold, "down"_a = ramp.rampDown,
               "The 9-byte ramp record Device.ramp sends for these fields: bias,\n"
               "amplitude, up and hold as 16-bit little-endian numbers, then down as one\n"
               "byte. Raises ValueError for a field out of range.");

    // No constructor is bound: Python gets a Waveform from waveform(), where the fields and the
    // rate have been checked. The class comes before that function so that its signature can name
    // it.
    py::class_<RampWaveform>(module, "Waveform",
                             "One period of a ramp as the device plays it at a tick rate "
                             "(see waveform()).\nTimes are in seconds from the ramp's start.")
        .def_property_readonly("corners", &Corners,
                               "[(seconds, value)]: where the output changes course: the phase\n"
                               "boundaries, and where an edge meets the 16-bit ceiling (65535).")
        .def_property_readonly(
            "ramp_up", [](const RampWaveform& w) { return w.rampUp().seconds; },
            "The ramp-up's duration in seconds.")
        .def_property_readonly(
            "hold", [](const RampWaveform& w) { return w.hold().seconds; },
            "The hold's duration in seconds.")
        .def_property_readonly(
            "ramp_down", [](const RampWaveform& w) { return w.rampDown().seconds; },
            "The ramp-down's duration in seconds.")
        .def_property_readonly(
            "period", [](const RampWaveform& w) { return w.period().seconds; },
            "One period in seconds; 0 for a ramp of no length, which stays at its bias.")
        .def_property_readonly("period_ticks", &RampWaveform::periodTicks,
                               "One period in ticks: up + hold + down.")
        .def_property_readonly("rate_hz", &RampWaveform::rateHz,
                               "The tick rate the divisor really gives, in Hz; it may differ "
                               "from the one asked for.")
        .def_property_readonly("divisor", &RampWaveform::divisor,
                               "The tick divisor: 4 MHz clock periods per tick.")
        .def("value_at", &RampWaveform::valueAt, "tick"_a,
             "The output `tick` ticks after a start, in the device's integer steps; the\n"
             "wave repeats, so any tick is valid.")
        .def("samples", &Samples,
             "[(seconds, value)], one per tick from the start to the end of one period,\n"
             "both included: the steps the device outputs.")
        .def("__repr__", [](const RampWaveform& w) {
            // Python's repr of a float gives the shortest digits that read back the same, 0.068,
            // where std::to_string would print 0.068000. The divisor is a count, so std::to_string
            // serves it.
            return "<rampgen.Waveform period=" +
                   py::repr(py::float_(w.period().seconds)).cast<std::string>() + " s, divisor " +
                   std::to_string(w.divisor()) + ">";
        });

    // In the example 100 ticks of ramp-up take 0.04 s, so a tick is 0.4 ms, or 1600 periods of the
    // 4 MHz clock; the 100 + 50 + 20 = 170 ticks then make 0.068 s.
    module.def("waveform", &WaveformOf, "bias"_a = ramp.bias, "amplitude"_a = ramp.amplitude,
               "up"_a = ramp.rampUp, "hold"_a = ramp.hold, "down"_a = ramp.rampDown,
               "tick_hz"_a = protocol::DefaultTickHz,
               "One period of the ramp these fields make at the tick rate `tick_hz`,\n"
               "worked out without a device. Raises ValueError for a field out of range\n"
               "or a rate Device.tick refuses.\n\n"
               "    w = rampgen.waveform(amplitude=2000, up=100, hold=50, down=20)\n"
               "    w.period      # 0.068 (seconds)\n"
               "    w.corners     # [(0.0, 0), (0.04, 2000), (0.06, 2000), (0.068, 0)]");
}

} // namespace rampgen_python
