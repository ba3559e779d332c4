#include "FastRead.h"

#include "Device.h"

#include "device/Requests.h"

#include <array>
#include <string>

namespace rampgen_python {

namespace {

// The keywords in the order of Device::read's parameters.
constexpr std::array<const char*, 3> Keywords = {"index", "length", "value"};
// The same, interned: a call's keyword names are the interned strings, so a
// comparison of pointers finds them.
std::array<PyObject*, 3> internedKeywords{};

// Device's pybind11 type, looked up once: a cast by its C++ type would hash
// the type's name on every call.
const py::detail::type_info* deviceType = nullptr;

std::size_t KeywordIndex(PyObject* name) {
    for (std::size_t k = 0; k < Keywords.size(); ++k)
        if (name == internedKeywords[k])
            return k;
    for (std::size_t k = 0; k < Keywords.size(); ++k)
        if (PyUnicode_CompareWithASCIIString(name, Keywords[k]) == 0)
            return k;
    return Keywords.size();
}

Device& DeviceOf(PyObject* self) {
    py::detail::type_caster_generic caster(deviceType);
    if (!caster.load(self, false) || caster.value == nullptr)
        throw py::reference_cast_error();
    return *static_cast<Device*>(caster.value);
}

PyObject* Read(PyObject* self, PyObject* const* args, Py_ssize_t positional, PyObject* names) {
    try {
        if (positional != 0) {
            PyErr_SetString(PyExc_TypeError,
                            "read() takes keyword arguments only: index, length, value");
            return nullptr;
        }
        // Absent keywords stay null: the defaults of the signature below.
        std::array<py::object, 3> given{};
        const Py_ssize_t count = names != nullptr ? PyTuple_GET_SIZE(names) : 0;
        for (Py_ssize_t i = 0; i < count; ++i) {
            PyObject* name = PyTuple_GET_ITEM(names, i);
            const std::size_t k = KeywordIndex(name);
            if (k == Keywords.size()) {
                PyErr_Format(PyExc_TypeError, "read() got an unexpected keyword argument '%U'",
                             name);
                return nullptr;
            }
            // Any integer with __index__ (a numpy one too), but never a float.
            if (!PyIndex_Check(args[i])) {
                PyErr_Format(PyExc_TypeError, "read() argument '%s' must be int, not %s",
                             Keywords[k], Py_TYPE(args[i])->tp_name);
                return nullptr;
            }
            PyObject* index = PyNumber_Index(args[i]);
            if (index == nullptr)
                return nullptr;
            given[k] = py::reinterpret_steal<py::object>(index);
        }
        return DeviceOf(self).read(given[0], given[1], given[2]).release().ptr();
    } catch (py::error_already_set& error) {
        error.restore();
    } catch (const py::builtin_exception& error) {
        error.set_error();
    } catch (const std::exception& error) {
        PyErr_SetString(PyExc_RuntimeError, error.what());
    }
    return nullptr;
}

// Its signature line tells the default length, which inspect.signature reads.
const std::string ReadDoc =
    "read($self, /, *, index=0, length=" + std::to_string(device::DefaultReadLength) +
    ", value=0)\n--\n\n"
    "Reads up to `length` bytes with request 0xC6 (\"Read Configuration\") and\n"
    "returns the bytes the device sent. With value 0 and index n the\n"
    "simulated device answers DAC n's " +
    std::to_string(protocol::StatusBlockSize) + "-byte status block.";

PyMethodDef ReadMethod = {"read",
                          reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&Read)),
                          METH_FASTCALL | METH_KEYWORDS, ReadDoc.c_str()};

} // namespace

void AddFastRead(py::handle cls) {
    deviceType = py::detail::get_type_info(typeid(Device));
    for (std::size_t k = 0; k < Keywords.size(); ++k)
        internedKeywords[k] = PyUnicode_InternFromString(Keywords[k]); // kept for good
    auto* type = reinterpret_cast<PyTypeObject*>(cls.ptr());
    const auto method = py::reinterpret_steal<py::object>(PyDescr_NewMethod(type, &ReadMethod));
    if (!method)
        throw py::error_already_set();
    cls.attr("read") = method;
}

} // namespace rampgen_python
