#pragma once

// A ramp without a device: its 9-byte record, and one period of it in time
// (rampgen.ramp_record, rampgen.waveform, rampgen.Waveform).

#include <pybind11/pybind11.h>

namespace rampgen_python {

void AddRamp(pybind11::module_& module);

} // namespace rampgen_python
