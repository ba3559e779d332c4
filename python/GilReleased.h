#pragma once

#include <pybind11/pybind11.h>

#include <unistd.h>

namespace rampgen_python {

// Lets go of the GIL while the library works and takes it back after. A
// daemon thread may still be in a call when the interpreter finalises: taking
// the GIL then would end the thread by unwinding it from here, out of a
// destructor, which aborts the whole process. Such a thread is parked
// instead, its call's memory left to the process's exit, which is near.
class GilReleased {
public:
    GilReleased() : state_(PyEval_SaveThread()) {}
    // noexcept(false): should finalising begin between the check and the
    // take, the interpreter's unwinding of this thread may pass through.
    ~GilReleased() noexcept(false) {
        if (Finalizing())
            for (;;)
                ::pause();
        PyEval_RestoreThread(state_);
    }
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

private:
    static bool Finalizing() {
#if PY_VERSION_HEX >= 0x030D0000
        return Py_IsFinalizing() != 0;
#else
        return _Py_IsFinalizing() != 0;
#endif
    }

    PyThreadState* state_;
};

} // namespace rampgen_python
