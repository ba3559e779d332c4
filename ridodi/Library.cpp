#include "ridodi/Library.h"

#include "ridodi.h"
#include "ridodi/Messages.h"
#include "ridodi/Settings.h"
#include "ridodi/SimulatedDevice.h"
#include "ridodi/Trace.h"
#include "ridodi/UsbBackend.h"

#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace ridodi {

namespace {

// A control transfer's wLength is 16 bits; larger data would have to be cut.
constexpr std::uint32_t MaxTransferSize = 0xFFFF;

struct State {
    TraceSink trace;
    std::unique_ptr<Backend> backend; // null: no usable device named
};

std::mutex stateMutex;
std::unique_ptr<State> state;

std::unique_ptr<Backend> makeBackend(const Settings& settings) {
    struct Maker {
        unsigned timeoutMs;
        std::unique_ptr<Backend> operator()(const NoDevice&) const { return nullptr; }
        std::unique_ptr<Backend> operator()(const SimDevice&) const {
            return std::make_unique<SimulatedDevice>();
        }
        std::unique_ptr<Backend> operator()(const UsbDevice& usb) const {
            return makeUsbBackend(usb, timeoutMs, say);
        }
    };
    return std::visit(Maker{settings.timeoutMs}, settings.device);
}

State& currentState() {
    if (state)
        return *state;
    state = std::make_unique<State>();
    const Settings settings = settingsFromEnvironment();
    if (const auto error = state->trace.open(settings.trace); !error.empty())
        say(error);
    if (!settings.error.empty())
        say(settings.error);
    else if (std::holds_alternative<NoDevice>(settings.device))
        say("no device named: set RIDODI_DEVICE=sim for the simulated ramp generator, or "
            "RIDODI_DEVICE=usb:VVVV:PPPP for a USB device");
    state->backend = makeBackend(settings);
    return *state;
}

} // namespace

Status vendorWrite(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                   std::uint16_t index, std::uint32_t size, const std::uint8_t* data) {
    const std::lock_guard lock(stateMutex);
    State& s = currentState();
    Status result;
    if (device != DeviceSelector || size > MaxTransferSize || (size > 0 && data == nullptr))
        result = status::InvalidParameter;
    else if (!s.backend)
        result = status::NotConnected;
    else
        result = s.backend->write(request, value, index, std::span(data, size));
    if (s.trace.enabled())
        s.trace.line(traceWrite(request, value, index, size, data, result));
    return result;
}

Status vendorRead(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                  std::uint16_t index, std::uint32_t* size, std::uint8_t* data) {
    const std::lock_guard lock(stateMutex);
    State& s = currentState();
    const std::uint32_t capacity = size != nullptr ? *size : 0;
    std::uint32_t received = 0;
    Status result;
    if (device != DeviceSelector || size == nullptr || capacity > MaxTransferSize ||
        (capacity > 0 && data == nullptr))
        result = status::InvalidParameter;
    else if (!s.backend)
        result = status::NotConnected;
    else
        result = s.backend->read(request, value, index, std::span(data, capacity), received);
    if (size != nullptr)
        *size = received;
    if (s.trace.enabled())
        s.trace.line(traceRead(request, value, index, capacity, received, data, result));
    return result;
}

Status boardRange(std::uint32_t device, std::uint32_t range) {
    const std::lock_guard lock(stateMutex);
    State& s = currentState();
    Status result;
    if (device != DeviceSelector)
        result = status::InvalidParameter;
    else if (!s.backend)
        result = status::NotConnected;
    else
        result = s.backend->setBoardRange(range);
    if (s.trace.enabled())
        s.trace.line(traceBoardRange(range, result));
    return result;
}

void resetLibraryState() {
    const std::lock_guard lock(stateMutex);
    state.reset();
}

} // namespace ridodi
