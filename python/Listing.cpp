/*
 * Turns a Python call for the attached devices into a library scan and hands the rows back as
 * read-only Python objects. The id arguments are Python integers, so they are checked while the
 * GIL is held; the scan and the collecting of the library's messages then run without it. The
 * messages are logged once it is held again. pybind11/stl.h turns the returned vector into a list
 * and an absent optional into None.
 */
#include "Listing.h"

#include "Arguments.h"
#include "GilReleased.h"

#include "Errors.h"
#include "device/LibraryMessages.h"
#include "device/UsbDevices.h"

#include <pybind11/stl.h>

#include <optional>
#include <string>

namespace rampgen_python {

namespace py = pybind11;

namespace {

// Half a pair of ids, or an id out of range, raises ValueError before the library is asked for
// anything. Without ids the library gets an empty optional.
std::vector<device::UsbDeviceInfo> ListDevices(const std::optional<Integer>& vendor,
                                               const std::optional<Integer>& product, bool all) {
    if (vendor.has_value() != product.has_value())
        throw py::value_error("give both vendor and product ids, or neither");
    std::optional<device::UsbIds> ids;
    if (vendor) {
        // A Python integer can be of any size, so the conversion reports overflow through its flag
        // instead of raising: 2**70 sets the flag and ends in the same ValueError as -1 or
        // 0x10000. The narrowing cast comes after the test and so loses nothing.
        const auto id = [](const Integer& number, const char* name) {
            int overflow = 0;
            const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
            if (overflow != 0 || value < 0 || value > 0xFFFF)
                throw py::value_error(std::string("the ") + name + " id must be 0 to 0xFFFF");
            return static_cast<std::uint16_t>(value);
        };
        ids = device::UsbIds{id(*vendor, "vendor"), id(*product, "product")};
    }
    // These live outside the block because they are used after the GIL is back: the messages for
    // logging, the devices for their conversion to Python. Should the scan throw, the block's end
    // still takes the GIL back before pybind11 translates the exception.
    std::vector<device::UsbDeviceInfo> devices;
    std::vector<std::string> messages;
    {
        // Reading string descriptors can wait for a device that hangs.
        const GilReleased release;
        devices = device::ListDevices(ids, all);
        messages = device::LibraryMessages::Instance().Take();
    }
    LogLibraryMessages(messages);
    return devices;
}

// Python's own repr does the quoting, so quotes and control characters in a descriptor come out
// escaped. A missing text gives a bare None, which differs from the quoted text 'None'.
std::string Quoted(const std::optional<std::string>& text) {
    return text ? py::repr(py::str(*text)).cast<std::string>() : "None";
}

} // namespace

// The class is bound before the function, so that the signature pybind11 writes for list_devices
// names the Python class and not the C++ type.
void AddListing(py::module_& module) {
    using namespace pybind11::literals;
    using Info = device::UsbDeviceInfo;
    // No constructor is bound, so Python code cannot make a row of its own.
    py::class_<Info>(
        module, "DeviceInfo",
        "One attached USB device, or the simulated one, as a row of `rampctl list` shows it.")
        .def_readonly("setting", &Info::setting,
                      "The device setting that names exactly this device, for Device().")
        .def_readonly("serial", &Info::serial, "Its serial number, or None.")
        .def_property_readonly(
            "access", [](const Info& info) { return info.accessible; },
            "True when this user may open it.")
        .def_readonly("access_denied", &Info::accessDenied,
                      "True when it may not and a udev rule would grant it "
                      "(`rampctl udev-rule` prints one).")
        .def_readonly("manufacturer", &Info::manufacturer, "Its manufacturer string, or None.")
        .def_readonly("product_name", &Info::productName, "Its product string, or None.")
        .def_readonly("ids", &Info::ids, "Vendor and product ids as text, \"1d50:6018\".")
        .def_readonly("vendor", &Info::vendor, "The vendor id.")
        .def_readonly("product", &Info::product, "The product id.")
        .def_readonly("bus", &Info::bus, "The USB bus number.")
        .def_readonly("ports", &Info::portPath,
                      "The ports from the root hub down, \"4.2\"; \"\" for a root hub.")
        .def_readonly("problem", &Info::problem, "Why it cannot be opened; \"\" when it can.")
        .def_property_readonly(
            "hub", [](const Info& info) { return info.isHub(); }, "True for a USB hub.")
        .def_readonly("simulated", &Info::simulated,
                      "True for the simulated ramp generator, Device(\"sim\").")
        .def("__repr__", [](const Info& info) {
            // A device with the setting "usb:1d50:6018", no serial and no access reads
            // <rampgen.DeviceInfo 'usb:1d50:6018' serial=None access=no>.
            return "<rampgen.DeviceInfo " + py::repr(py::str(info.setting)).cast<std::string>() +
                   " serial=" + Quoted(info.serial) +
                   (info.accessible ? " access=yes>" : " access=no>");
        });

    // kw_only makes a third positional argument a TypeError, where it would otherwise be taken for
    // `all`.
    module.def("list_devices", &ListDevices, "vendor"_a = py::none(), "product"_a = py::none(),
               py::kw_only(), "all"_a = false,
               "The attached USB devices in the order of their sockets, then the simulated\n"
               "ramp generator \"sim\", as `rampctl list` shows them; with vendor and product\n"
               "ids, only those USB devices. Hubs are left out unless all=True.\n\n"
               "    for d in rampgen.list_devices(0x1d50, 0x6018):\n"
               "        print(d.setting, d.serial, d.access)");
}

} // namespace rampgen_python
