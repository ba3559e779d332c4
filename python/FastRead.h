#pragma once

// Device.read as a vectorcall method of its own. Reading the status is what
// a lab script does in a loop, and pybind11's handling of keyword arguments
// alone costs several times the library call; this path parses them with
// the interpreter's own calling convention and then reads as Device::read does.

#include <pybind11/pybind11.h>

namespace rampgen_python {

// Sets `read` on the Device class `cls`.
void AddFastRead(pybind11::handle cls);

} // namespace rampgen_python
