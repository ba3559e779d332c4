#include "ridodi/Library.h"

#include "protocol/RampProtocol.h"
#include "ridodi.h"
#include "ridodi/Messages.h"
#include "ridodi/Settings.h"
#include "ridodi/SimulatedDevice.h"
#include "ridodi/Trace.h"
#include "ridodi/UsbBackend.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace ridodi {

namespace {

struct State {
    TraceSink trace;
    std::unique_ptr<Backend> backend; // null: no usable device named
};

struct Shared {
    std::mutex mutex;
    std::unique_ptr<State> state; // made by the first call
};

// Never destroyed: threads may still be inside a call while the process
// exits, and a static destructor would free the state under them. The end
// of the process releases it.
Shared& shared() {
    static Shared* const instance = new Shared;
    return *instance;
}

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

std::unique_ptr<State> makeState() {
    auto state = std::make_unique<State>();
    const Settings settings = settingsFromEnvironment();
    if (const auto error = state->trace.open(settings.trace); !error.empty())
        say(error);
    if (!settings.error.empty())
        say(settings.error);
    else if (std::holds_alternative<NoDevice>(settings.device))
        say("no device named: set RIDODI_DEVICE=sim for the simulated ramp generator, or "
            "RIDODI_DEVICE=usb:VVVV:PPPP for a USB device");
    state->backend = makeBackend(settings);
    return state;
}

// A buffer the library may touch: present unless empty, and no longer than
// a control transfer's 16-bit length.
bool usableBuffer(std::uint32_t size, const void* data) {
    return size <= protocol::MaxTransferSize && (size == 0 || data != nullptr);
}

// The path of every call: serialised; the state made by the first call; the
// arguments checked before anything touches the caller's memory; the
// backend called; the call traced. `dispatch(backend)` makes the call and
// `describe(status, refused)` its trace line. The trace never waits (see
// TraceSink), so it is written under the lock and its lines keep the
// calls' order.
template <typename Dispatch, typename Describe>
Status perform(std::uint32_t device, bool argumentsHold, Dispatch dispatch, Describe describe) {
    const HeldMessages held; // said once the lock is let go
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    if (!s.state)
        s.state = makeState();
    State& state = *s.state;
    const bool refused = device != DeviceSelector || !argumentsHold;
    Status result;
    if (refused)
        result = status::InvalidParameter;
    else if (!state.backend)
        result = status::NotConnected;
    else
        result = dispatch(*state.backend);
    if (state.trace.enabled())
        state.trace.line(describe(result, refused));
    return result;
}

} // namespace

Status vendorWrite(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                   std::uint16_t index, std::uint32_t size, const std::uint8_t* data) {
    return perform(
        device, usableBuffer(size, data),
        [&](Backend& backend) { return backend.write(request, value, index, std::span(data, size)); },
        [&](Status outcome, bool refused) {
            return traceWrite(request, value, index, size, data, refused ? 0 : size, outcome);
        });
}

Status vendorRead(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                  std::uint16_t index, std::uint32_t* size, std::uint8_t* data) {
    const std::uint32_t capacity = size != nullptr ? *size : 0;
    std::uint32_t received = 0;
    const Status result = perform(
        device, size != nullptr && usableBuffer(capacity, data),
        [&](Backend& backend) {
            const Status read =
                backend.read(request, value, index, std::span(data, capacity), received);
            // Whatever a backend reports, never more than the caller's buffer.
            received = std::min(received, capacity);
            return read;
        },
        [&](Status outcome, bool) {
            return traceRead(request, value, index, capacity, received, data, outcome);
        });
    if (size != nullptr)
        *size = received;
    return result;
}

Status boardRange(std::uint32_t device, std::uint32_t range) {
    return perform(
        device, true, [&](Backend& backend) { return backend.setBoardRange(range); },
        [&](Status outcome, bool) { return traceBoardRange(range, outcome); });
}

void resetLibraryState() {
    const HeldMessages held;
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    s.state.reset();
}

void resetLibraryState(std::unique_ptr<Backend> backend) {
    const HeldMessages held;
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    s.state.reset(); // the old trace closes before the new one opens
    s.state = makeState();
    s.state->backend = std::move(backend);
}

} // namespace ridodi
