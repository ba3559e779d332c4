#pragma once

// The argument types the module's calls take, stricter or wider than
// pybind11's own: an integer is anything with __index__ (a numpy integer
// included), never a float; a text is a str, never bytes.

#include <pybind11/pybind11.h>

#include <string>

namespace rampgen_python {

namespace py = pybind11;

struct Integer : py::int_ {
    using py::int_::int_;
};

struct Text : py::str {
    using py::str::str;
};

// The text as UTF-8; ValueError for one that has none (a lone surrogate).
std::string Utf8(const py::handle& text);

} // namespace rampgen_python

namespace pybind11::detail {

template <> struct type_caster<rampgen_python::Integer> {
    PYBIND11_TYPE_CASTER(rampgen_python::Integer, const_name("int"));

    bool load(handle source, bool) {
        if (!source || !PyIndex_Check(source.ptr()))
            return false;
        PyObject* index = PyNumber_Index(source.ptr());
        if (index == nullptr) {
            PyErr_Clear();
            return false;
        }
        value = reinterpret_steal<rampgen_python::Integer>(index);
        return true;
    }
    static handle cast(const rampgen_python::Integer& source, return_value_policy, handle) {
        return source.inc_ref();
    }
};

template <> struct type_caster<rampgen_python::Text> {
    PYBIND11_TYPE_CASTER(rampgen_python::Text, const_name("str"));

    bool load(handle source, bool) {
        if (!source || !PyUnicode_Check(source.ptr()))
            return false;
        value = reinterpret_borrow<rampgen_python::Text>(source);
        return true;
    }
    static handle cast(const rampgen_python::Text& source, return_value_policy, handle) {
        return source.inc_ref();
    }
};

} // namespace pybind11::detail
