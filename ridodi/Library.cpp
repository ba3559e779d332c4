#include "Library.h"

#include "Messages.h"
#include "Settings.h"
#include "SharedSimulator.h"
#include "SimulatedDevice.h"
#include "Trace.h"
#include "UsbBackend.h"
#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace ridodi {

namespace {

// What every device of the process shares: the trace, and the default
// device of the three original calls, made by the first call that needs it.
struct State {
    TraceSink trace;
    bool defaultMade = false;
    std::unique_ptr<Backend> backend; // the default device; null: no usable device named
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

std::unique_ptr<Backend> makeBackend(const DeviceSetting& device, unsigned timeoutMs) {
    struct Maker {
        unsigned timeoutMs;
        std::unique_ptr<Backend> operator()(const NoDevice&) const { return nullptr; }
        std::unique_ptr<Backend> operator()(const SimDevice& sim) const {
            if (!sim.name.empty())
                return std::make_unique<SharedSimulator>(sim.name, timeoutMs);
            return std::make_unique<SimulatedDevice>();
        }
        std::unique_ptr<Backend> operator()(const UsbDevice& usb) const {
            return makeUsbBackend(usb, timeoutMs, say);
        }
    };
    return std::visit(Maker{timeoutMs}, device);
}

std::unique_ptr<State> makeState() {
    auto state = std::make_unique<State>();
    if (const auto error = state->trace.open(traceFromEnvironment(), traceTimeFromEnvironment());
        !error.empty())
        say(error);
    return state;
}

void makeDefaultDevice(State& state) {
    state.defaultMade = true;
    const Settings settings = settingsFromEnvironment();
    if (!settings.error.empty())
        say(settings.error);
    else if (std::holds_alternative<NoDevice>(settings.device))
        say("no device named: set RIDODI_DEVICE=sim for the simulated ramp generator, or "
            "RIDODI_DEVICE=usb:VVVV:PPPP for a USB device");
    state.backend = makeBackend(settings.device, settings.timeoutMs);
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
// calls' order. `handle` null means the default device.
template <typename Dispatch, typename Describe>
Status perform(Handle* handle, bool argumentsHold, Dispatch dispatch, Describe describe) {
    const HeldMessages held; // said once the lock is let go
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    if (!s.state)
        s.state = makeState();
    State& state = *s.state;
    Backend* backend = handle != nullptr ? handle->backend.get() : nullptr;
    if (handle == nullptr || handle->isDefault) {
        if (!state.defaultMade)
            makeDefaultDevice(state);
        backend = state.backend.get();
    }
    Status result;
    if (!argumentsHold)
        result = status::InvalidParameter;
    else if (backend == nullptr)
        result = status::NotConnected;
    else
        result = dispatch(*backend);
    if (state.trace.enabled())
        state.trace.line(describe(result, !argumentsHold));
    return result;
}

} // namespace

Status vendorWrite(Handle* handle, bool selected, std::uint8_t request, std::uint16_t value,
                   std::uint16_t index, std::uint32_t size, const std::uint8_t* data) {
    return perform(
        handle, selected && usableBuffer(size, data),
        [&](Backend& backend) {
            return backend.write(request, value, index, std::span(data, size));
        },
        [&](Status outcome, bool refused) {
            return traceWrite(request, value, index, size, data, refused ? 0 : size, outcome);
        });
}

Status vendorRead(Handle* handle, bool selected, std::uint8_t request, std::uint16_t value,
                  std::uint16_t index, std::uint32_t* size, std::uint8_t* data) {
    const std::uint32_t capacity = size != nullptr ? *size : 0;
    std::uint32_t received = 0;
    const Status result = perform(
        handle, selected && size != nullptr && usableBuffer(capacity, data),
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

Status boardRange(Handle* handle, bool selected, std::uint32_t range) {
    return perform(
        handle, selected, [&](Backend& backend) { return backend.setBoardRange(range); },
        [&](Status outcome, bool) { return traceBoardRange(range, outcome); });
}

Status openHandle(std::string_view setting, Handle*& handle) {
    handle = nullptr;
    auto made = std::make_unique<Handle>();
    if (setting.empty()) {
        made->isDefault = true;
    } else {
        const auto parsed = parseDeviceSetting(setting);
        if (!parsed.value) {
            say(parsed.error);
            return status::InvalidParameter;
        }
        made->backend = makeBackend(*parsed.value, timeoutFromEnvironment());
        made->isDefault = made->backend == nullptr; // "" parses as no device: the default
    }
    handle = made.release();
    return status::Success;
}

void closeHandle(Handle* handle) {
    if (handle == nullptr)
        return;
    const HeldMessages held; // a backend may say something as it closes
    const std::lock_guard lock(shared().mutex);
    delete handle;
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
    s.state->defaultMade = true;
    s.state->backend = std::move(backend);
}

} // namespace ridodi
