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
#include <unordered_map>

namespace ridodi {

namespace {

// What every device of the process shares: the trace, and the default
// device of the three original calls, made by the first call that needs it.
// Each has a lock of its own, so a device that waits out its timeout holds
// up only the calls to itself.
struct State {
    std::mutex traceMutex; // one line at a time, never two mixed
    TraceSink trace;
    std::mutex defaultMutex; // serialises the default device's calls; guards what follows
    bool defaultMade = false;
    std::unique_ptr<Backend> backend; // the default device; null: no usable device named
};

// A device opened by its setting. Shared with the calls in flight on it, so
// closing it never frees what a call still uses.
struct Handle {
    std::mutex mutex; // serialises its calls; guards what follows
    std::unique_ptr<Backend> backend;
    bool closed = false;
    bool isDefault = false; // routes its calls to the default device
};

struct Shared {
    // Held only to find the state and the handles, never across a device call.
    std::mutex mutex;
    std::shared_ptr<State> state; // made by the first call
    std::unordered_map<HandleId, std::shared_ptr<Handle>> handles;
    HandleId lastHandle = DefaultDevice;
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

std::shared_ptr<State> makeState() {
    auto state = std::make_shared<State>();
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

// The path of every call: the state made by the first call; the arguments
// checked before anything touches the caller's memory; the device's lock
// taken; the backend called; the call traced. `dispatch(backend)` makes the
// call and `describe(status, refused)` its trace line. The trace never
// waits (see TraceSink), so it is written under the device's lock, and a
// device's lines keep its calls' order.
template <typename Dispatch, typename Describe>
Status perform(HandleId id, bool argumentsHold, Dispatch dispatch, Describe describe) {
    const HeldMessages held; // said once the locks are let go
    std::shared_ptr<State> state;
    std::shared_ptr<Handle> handle;
    bool known = true;
    {
        Shared& s = shared();
        const std::lock_guard lock(s.mutex);
        if (!s.state)
            s.state = makeState();
        state = s.state;
        if (id != DefaultDevice) {
            const auto found = s.handles.find(id);
            known = found != s.handles.end();
            if (known)
                handle = found->second;
        }
    }
    const bool toDefault = id == DefaultDevice || (handle && handle->isDefault);
    std::unique_lock device = toDefault ? std::unique_lock(state->defaultMutex)
                              : handle  ? std::unique_lock(handle->mutex)
                                        : std::unique_lock<std::mutex>();
    Backend* backend = nullptr;
    if (toDefault) {
        if (!state->defaultMade)
            makeDefaultDevice(*state);
        backend = state->backend.get();
    } else if (handle) {
        known = !handle->closed; // closed while this call waited for it
        backend = handle->backend.get();
    }
    Status result;
    if (!argumentsHold || !known)
        result = status::InvalidParameter;
    else if (backend == nullptr)
        result = status::NotConnected;
    else
        result = dispatch(*backend);
    if (state->trace.enabled()) {
        const std::string line = describe(result, !argumentsHold || !known);
        const std::lock_guard traceLock(state->traceMutex);
        state->trace.line(line);
    }
    return result;
}

} // namespace

Status vendorWrite(HandleId handle, bool selected, std::uint8_t request, std::uint16_t value,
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

Status vendorRead(HandleId handle, bool selected, std::uint8_t request, std::uint16_t value,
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

Status boardRange(HandleId handle, bool selected, std::uint32_t range) {
    return perform(
        handle, selected, [&](Backend& backend) { return backend.setBoardRange(range); },
        [&](Status outcome, bool) { return traceBoardRange(range, outcome); });
}

Status openHandle(std::string_view setting, HandleId& handle) {
    handle = DefaultDevice;
    auto made = std::make_shared<Handle>();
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
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    handle = ++s.lastHandle;
    s.handles.emplace(handle, std::move(made));
    return status::Success;
}

void closeHandle(HandleId id) {
    const HeldMessages held; // a backend may say something as it closes
    std::shared_ptr<Handle> handle;
    {
        Shared& s = shared();
        const std::lock_guard lock(s.mutex);
        const auto found = s.handles.find(id);
        if (found == s.handles.end())
            return;
        handle = std::move(found->second);
        s.handles.erase(found);
    }
    std::unique_ptr<Backend> backend;
    {
        const std::lock_guard lock(handle->mutex); // waits for the call in flight
        handle->closed = true;
        backend = std::move(handle->backend);
    }
    // Closed outside the lock: the calls that were waiting for it return at once.
    backend.reset();
}

void resetLibraryState() {
    const HeldMessages held;
    std::shared_ptr<State> old;
    {
        Shared& s = shared();
        const std::lock_guard lock(s.mutex);
        old = std::move(s.state);
    }
    // A call in flight on the default device keeps the old state until it ends.
}

void resetLibraryState(std::unique_ptr<Backend> backend) {
    resetLibraryState(); // the old trace closes before the new one opens
    const HeldMessages held;
    auto state = makeState();
    state->defaultMade = true;
    state->backend = std::move(backend);
    Shared& s = shared();
    const std::lock_guard lock(s.mutex);
    s.state = std::move(state);
}

} // namespace ridodi
