#pragma once

// rampgen.Device: one ramp generator, opened by its setting. Requests are
// built by the command layer's request layer, as rampctl builds them; the
// GIL is let go while the library works, and a mutex keeps one call at a
// time on a device, so threads may share it.

#include "device/CallBatch.h"
#include "device/RidodiLibrary.h"

#include <pybind11/pybind11.h>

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
    explicit Device(const std::optional<std::string>& setting);

    const std::string& setting() const { return setting_; }
    bool closed();

    void tick(const py::int_& hz);
    void ramp(const py::int_& dac, const py::int_& bias, const py::int_& amplitude,
              const py::int_& up, const py::int_& hold, const py::int_& down, bool loadOnly);
    // 0, 1, 2 or "all".
    using Target = std::variant<py::int_, std::string>;
    void start(const Target& target);
    void stop(const Target& target);
    py::bytes read(const py::int_& index, const py::int_& length, const py::int_& value);
    // A byte list as the window types it, or the bytes themselves.
    using Data = std::variant<py::str, py::buffer>;
    void write(const py::int_& value, const py::int_& index, const Data& data);
    void boardRange(const py::int_& code);
    void close();

private:
    // Makes the calls without the GIL, under the device's mutex, then
    // raises, with the GIL back, for a closed device or the first failure.
    device::BatchOutcome perform(const device::DeviceCalls& calls);

    std::mutex mutex_;
    std::unique_ptr<device::RidodiLibrary> library_; // null once closed
    std::string setting_;
};

// Adds the class to the module.
void AddDevice(py::module_& module);

} // namespace rampgen_python
