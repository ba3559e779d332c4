// The compiled part of the Python package rampgen (rampgen/__init__.py
// re-exports it): ramp generators by their device settings, through the
// command layer's request layer, as rampctl and the window reach them.
#include "Device.h"
#include "Errors.h"
#include "Listing.h"
#include "Ramp.h"

#include "device/LibraryMessages.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <pybind11/pybind11.h>

namespace py = pybind11;

PYBIND11_MODULE(_rampgen, module) {
    module.doc() = "The compiled part of rampgen; import rampgen instead.";
    module.attr("__version__") = RAMPGEN_VERSION;
    module.attr("DEFAULT_TICK_HZ") = protocol::DefaultTickHz;
    // The library's messages reach Python through the "rampgen" logger (and
    // a call's reason through its exception), not a second time on
    // standard error.
    device::LibraryMessages::Instance();
    RidodiSetMessagesOnStandardError(0);
    // The classes and the signatures in their docstrings take their module's
    // name as they are made: under the package's name, help() shows
    // rampgen.Device, not the compiled part it lives in.
    const py::object ownName = module.attr("__name__");
    module.attr("__name__") = "rampgen";
    rampgen_python::AddDeviceError(module);
    rampgen_python::AddDevice(module);
    rampgen_python::AddListing(module);
    rampgen_python::AddRamp(module);
    module.attr("__name__") = ownName;
}
