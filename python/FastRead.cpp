#include "FastRead.h"

#include "Device.h"

#include "device/Requests.h"

#include <array>

namespace rampgen_python {

namespace {

// The keywords in the order of Device::read's parameters.
constexpr std::array<const char*, 3> Keywords = {"index", "length", "value"};

PyObject* Read(PyObject* self, PyObject* const* args, Py_ssize_t positional, PyObject* names) {
    try {
        if (positional != 0) {
            PyErr_SetString(PyExc_TypeError,
                            "read() takes keyword arguments only: index, length, value");
            return nullptr;
        }
        // Absent keywords keep the defaults of the signature below.
        std::array<py::int_, 3> given = {py::int_(0), py::int_(device::DefaultReadLength),
                                         py::int_(0)};
        const Py_ssize_t count = names != nullptr ? PyTuple_GET_SIZE(names) : 0;
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyObject* name = PyTuple_GET_ITEM(names, i);
            std::size_t k = 0;
            while (k < Keywords.size() && PyUnicode_CompareWithASCIIString(name, Keywords[k]) != 0)
                ++k;
            if (k == Keywords.size()) {
                PyErr_Format(PyExc_TypeError, "read() got an unexpected keyword argument '%U'",
                             name);
                return nullptr;
            }
            if (!PyLong_Check(args[i])) {
                PyErr_Format(PyExc_TypeError, "read() argument '%s' must be int, not %s",
                             Keywords[k], Py_TYPE(args[i])->tp_name);
                return nullptr;
            }
            given[k] = py::reinterpret_borrow<py::int_>(args[i]);
        }
        Device& device = py::handle(self).cast<Device&>();
        return device.read(given[0], given[1], given[2]).release().ptr();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const py::builtin_exception& error) {
        error.set_error();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

PyMethodDef ReadMethod = {
    "read", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Read)),
    METH_FASTCALL | METH_KEYWORDS,
    "read($self, /, *, index=0, length=22, value=0)\n--\n\n"
    "Reads up to `length` bytes with request 0xC6 (\"Read Configuration\") and\n"
    "returns the bytes the device sent. With value 0 and index n the\n"
    "simulated device answers DAC n's 16-byte status block."};

} // namespace

void AddFastRead(py::handle cls) {
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    const auto method = py::reinterpret_steal<py::object>(PyDescr_NewMethod(type, &ReadMethod));
    if (!method)
        throw py::error_already_set();
    cls.attr("read") = method;
}

} // namespace rampgen_python
