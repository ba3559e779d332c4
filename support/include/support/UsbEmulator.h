#pragma once

// A USB device emulated in user space with umockdev, for tests, benchmarks
// and soak runs of the USB backend. The process must be linked with
// umockdev's preload library (support/CMakeLists.txt does it) so that libusb
// sees the emulated sysfs, udev and device node.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ridodi {
class SimulatedDevice;
}

namespace ridodi_test {

// The setup packet of a control transfer.
struct ControlSetup {
    std::uint8_t requestType = 0;
    std::uint8_t request = 0;
    std::uint16_t value = 0;
    std::uint16_t index = 0;
    std::uint16_t length = 0;

    bool isIn() const { return (requestType & 0x80) != 0; }
    bool operator==(const ControlSetup&) const = default;
};

// How the emulated device answers one control transfer.
struct ControlReply {
    enum class Outcome {
        Complete, // the transfer ends normally
        Stall,    // the device stalls the request (libusb: pipe error)
        NoAnswer, // the device never answers: the host times out
        Lost,     // the device vanishes during the transfer
    };
    Outcome outcome = Outcome::Complete;
    std::vector<std::uint8_t> in;             // IN data, cut to the setup's length
    std::optional<std::uint32_t> outAccepted; // OUT bytes taken; all when absent
    std::chrono::milliseconds delay{0};       // until the reply is ready

    static ControlReply stall() { return {Outcome::Stall, {}, {}, {}}; }
    static ControlReply noAnswer() { return {Outcome::NoAnswer, {}, {}, {}}; }
    static ControlReply lost() { return {Outcome::Lost, {}, {}, {}}; }
};

// Called on umockdev's thread, one transfer at a time; it must not block.
using ControlHandler =
    std::function<ControlReply(const ControlSetup&, std::span<const std::uint8_t> out)>;

// A control transfer that reached the handler, as the device saw it.
struct SeenTransfer {
    ControlSetup setup;
    std::vector<std::uint8_t> out;
};

struct UsbIdentity {
    std::uint16_t vendor = 0x1234;
    std::uint16_t product = 0x5678;
    std::string serial = "EMU0001"; // empty: the device has no serial string
    int bus = 1;
    int address = 2; // unique on its bus, below 100 (the emulated hubs take 100 and up)
    // The ports from the root hub down. "4.2" puts the device on port 2 of
    // a hub on port 4; the emulator adds such hubs as they are needed.
    std::string portPath = "1";
    std::string manufacturer = "Emulated Instruments"; // empty: no such string
    std::string productName = "Ramp generator";        // empty: no such string
};

// One emulated device. All emulators of a process share one testbed (umockdev
// shows a process one testbed at a time), so several can be plugged at once
// at different addresses and port paths. Standard requests for string
// descriptors are answered here; every other control transfer goes to the
// handler. Create the emulators before the code under test starts libusb.
class UsbEmulator {
public:
    explicit UsbEmulator(UsbIdentity identity = {});
    ~UsbEmulator();
    UsbEmulator(const UsbEmulator&) = delete;
    UsbEmulator& operator=(const UsbEmulator&) = delete;

    const UsbIdentity& identity() const;

    void plug();
    // Transfers in flight fail as on a lost device; then the device and its
    // node disappear, with the uevent a real unplug gives.
    void unplug();
    bool plugged() const;

    void setHandler(ControlHandler handler);
    // String descriptor requests (the languages too) go unanswered, as from
    // a device that hangs, until this is called with false.
    void ignoreStringRequests(bool ignore = true);
    // The device node refuses to be opened, as without a udev rule, until
    // the next plug. Root opens it all the same: see runWithoutRoot.
    void denyAccess();
    std::vector<SeenTransfer> transfers() const;
    void clearTransfers();

    // A handler that answers like the ramp generator: vendor requests go to
    // `device`, which must outlive the emulator's use of the handler.
    static ControlHandler answerWith(ridodi::SimulatedDevice& device);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Runs `probe` in a child process that gave up root, so that denyAccess()
// binds it, and returns the text the probe gave. Without root it runs here.
std::string runWithoutRoot(const std::function<std::string()>& probe);

} // namespace ridodi_test
