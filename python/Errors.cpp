/*
 * Carries failures and library messages over to Python and turns Python text and ints into C++
 * strings. AddDeviceError has to run before RaiseDeviceError, which builds its exception from the
 * type stored there. The functions here work on Python objects, so they need the GIL.
 */
#include "Errors.h"

#include "Arguments.h"

#include "device/CallBatch.h"
#include "device/StatusText.h"
#include "text/Trim.h"

namespace rampgen_python {

namespace {

// Made once by AddDeviceError; lives as long as the interpreter.
PyObject* deviceErrorType = nullptr;

constexpr const char* DeviceErrorDoc =
    "A call reached the device library and it answered with a status other than 0.\n"
    "\n"
    "Attributes:\n"
    "    status: the status code, e.g. 1167 when the device is not plugged in.\n"
    "    text: the status as the window's status strip shows it,\n"
    "        e.g. \"1167: The device is not connected.\"\n"
    "    reason: what the library said about this call (\"; \" between several\n"
    "        messages), or None when it said nothing.";

} // namespace

void AddDeviceError(py::module_& module) {
    deviceErrorType =
        PyErr_NewExceptionWithDoc("rampgen.DeviceError", DeviceErrorDoc, PyExc_Exception, nullptr);
    if (deviceErrorType == nullptr)
        throw py::error_already_set();
    // The module takes a reference of its own; the one from the creation stays with
    // deviceErrorType, so the type outlives a deletion of the module's attribute.
    module.add_object("DeviceError", py::handle(deviceErrorType));
}

void LogLibraryMessages(const std::vector<std::string>& messages) {
    // A call without messages ends here and spares the import and the logger lookup.
    if (messages.empty())
        return;
    const py::object logger = py::module_::import("logging").attr("getLogger")("rampgen");
    // The message is an argument, not the format, so a percent sign in it stays plain text.
    for (const std::string& message : messages)
        logger.attr("warning")("%s", message);
}

void RaiseDeviceError(device::Status status, const std::vector<std::string>& messages) {
    // A code the system table does not know leaves "234: "; the message
    // should not end in a blank.
    const std::string text = device::StatusText(status);
    const py::object reason = messages.empty()
                                  ? py::object(py::none())
                                  : py::object(py::str(device::JoinedMessages(messages)));
    // Status 1167 with messages "a" and "b" reads "1167: The device is not connected. (a; b)". The
    // text attribute below keeps the untrimmed form.
    std::string message = text::Trim(text);
    if (!messages.empty())
        message += " (" + device::JoinedMessages(messages) + ")";
    py::object error = py::reinterpret_borrow<py::object>(deviceErrorType)(message);
    error.attr("status") = status;
    error.attr("text") = text;
    error.attr("reason") = reason;
    // error_already_set picks up the pending Python error, so the instance with its attributes
    // must be set first.
    PyErr_SetObject(deviceErrorType, error.ptr());
    throw py::error_already_set();
}

std::string Utf8(const py::handle& text) {
    Py_ssize_t size = 0;
    const char* utf8 = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
    if (utf8 == nullptr) {
        // Cleared first, since repr() below must not run with an error pending.
        PyErr_Clear();
        throw py::value_error("the text " + py::repr(text).cast<std::string>() +
                              " holds a lone surrogate, which has no UTF-8 form");
    }
    // Copied because the buffer belongs to the str; the explicit size keeps text after an embedded
    // NUL.
    return std::string(utf8, static_cast<std::size_t>(size));
}

std::string DecimalText(const py::int_& number) {
    // Most numbers fit a long long: no Python string is made for them.
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
    if (overflow == 0 && !(value == -1 && PyErr_Occurred()))
        return std::to_string(value);
    // Reached by numbers wider than a long long, such as 2**64, which gives
    // "18446744073709551616".
    PyErr_Clear();
    // Base 10 of the number's index: True is 1, as int(True) is.
    const auto digits = py::reinterpret_steal<py::object>(PyNumber_ToBase(number.ptr(), 10));
    if (!digits)
        throw py::error_already_set();
    return digits.cast<std::string>();
}

} // namespace rampgen_python
