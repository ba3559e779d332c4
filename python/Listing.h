#pragma once

// rampgen.list_devices(): the attached USB devices, as `rampctl list` shows them.

#include <pybind11/pybind11.h>

namespace rampgen_python {

void AddListing(pybind11::module_& module);

} // namespace rampgen_python
