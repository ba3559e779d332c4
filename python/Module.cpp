// The compiled part of the Python package rampgen (rampgen/__init__.py
// re-exports it): ramp generators by their device settings, through the
// command layer's request layer, as rampctl and the window reach them.
#include "Device.h"
#include "Errors.h"
#include "Listing.h"
#include "Ramp.h"

#include "protocol/RampProtocol.h"

#include <pybind11/pybind11.h>

PYBIND11_MODULE(_rampgen, module) {
    module.doc() = "The compiled part of rampgen; import rampgen instead.";
    module.attr("__version__") = RAMPGEN_VERSION;
    module.attr("DEFAULT_TICK_HZ") = protocol::DefaultTickHz;
    rampgen_python::AddDeviceError(module);
    rampgen_python::AddDevice(module);
    rampgen_python::AddListing(module);
    rampgen_python::AddRamp(module);
    // help() and repr() name the package a script imports, not this part of it.
    for (const char* name : {"Device", "DeviceInfo", "Waveform"})
        module.attr(name).attr("__module__") = "rampgen";
}
