#pragma once

// How the module's calls fail in Python: a device status becomes
// rampgen.DeviceError, a value the request layer refuses a ValueError with
// the text rampctl prints for it.

#include "device/DeviceLibrary.h"

#include <pybind11/pybind11.h>

#include <string>
#include <vector>

namespace rampgen_python {

namespace py = pybind11;

// Creates rampgen.DeviceError in `module`.
void AddDeviceError(py::module_& module);

// Raises DeviceError for `status`; `messages` are what the library said
// about that call. Needs the GIL.
[[noreturn]] void RaiseDeviceError(device::Status status, const std::vector<std::string>& messages);

// Hands what the library said to the "rampgen" logger, one warning each.
// Needs the GIL.
void LogLibraryMessages(const std::vector<std::string>& messages);

// Runs `convert` (request-layer conversions), turning what it refuses into
// ValueError with the error box's text.
template <typename Convert> auto Converted(Convert&& convert) -> decltype(convert());

// A Python int as the decimal text the request layer converts, so that a
// number is checked, and its error worded, as a typed one is.
std::string DecimalText(const py::int_& number);

} // namespace rampgen_python

#include "ConvertedImpl.h"
