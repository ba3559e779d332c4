#pragma once

// rampgen.Device: one ramp generator, opened by its setting. Requests are
// built by the command layer's request layer, as rampctl builds them; the
// GIL is let go while the library works, and a mutex keeps one call at a
// time on a device, so threads may share it.

#include "Arguments.h"
#include "device/CallBatch.h"
#include "device/RidodiLibrary.h"

#include <pybind11/pybind11.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rampgen_python {

namespace py = pybind11;

class Device {
public:
    // The process's default device for no setting; ValueError for a malformed one.
    explicit Device(const std::optional<Text>& setting);
    // In a child process of a fork, the library's handle belongs to the
    // parent: it is left to it.
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // pybind11 allocates a Device through this before __init__ runs, and a
    // method may reach that memory when __init__ never does
    // (Device.__new__(Device)): zeroed, it reads as never constructed.
    static void* operator new(std::size_t size);
    static void operator delete(void* memory);

    const std::string& setting() const;
    bool closed();

    void tick(const Integer& hz);
    void ramp(const Integer& dac, const Integer& bias, const Integer& amplitude, const Integer& up,
              const Integer& hold, const Integer& down, bool loadOnly);
    // 0, 1, 2 or "all".
    using Target = std::variant<Integer, Text>;
    void start(const Target& target);
    void stop(const Target& target);
    // Each an int, or a null handle for its default.
    py::bytes read(py::handle index, py::handle length, py::handle value);
    // A byte list as the window types it, or the bytes themselves.
    using Data = std::variant<Text, py::buffer>;
    void write(const Integer& value, const Integer& index, const Data& data);
    void boardRange(const Integer& code);
    void close();

private:
    // Makes the calls without the GIL, under the device's mutex, then
    // raises, with the GIL back, for a closed device or the first failure.
    device::BatchOutcome perform(const device::DeviceCalls& calls);
    // TypeError for a Device whose __init__ never ran, RuntimeError in the
    // child of a fork (the mutex may have been copied locked, and the handle
    // is the parent's).
    void checkUsable() const;
    void checkConstructed() const;

    bool constructed_ = true; // false in memory no constructor ran on
    unsigned forkGeneration_ = 0;
    std::mutex mutex_;
    std::unique_ptr<device::RidodiLibrary> library_; // null once closed
    std::string setting_;
};

// Adds the class to the module.
void AddDevice(py::module_& module);

} // namespace rampgen_python
