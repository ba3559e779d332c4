// A device on USB through WinUSB: found among the present devices by its
// ids, its place or its serial, opened on the first call that needs it and
// found again after it went away. The same meaning of the device settings
// and the same messages as on Linux, but for what Windows does otherwise.
#include "UsbBackend.h"

#include "UsbListing.h"
#include "WinUsbDevices.h"

#include <algorithm>

namespace ridodi {

namespace {

// Request types as USB lays them out: bit 7 is the direction (set for device to host), and 0x40
// marks a vendor request to the device as a whole. The two differ only in that direction bit,
// which transfer() tests.
constexpr std::uint8_t VendorOut = 0x40;
constexpr std::uint8_t VendorIn = 0xC0;

// Windows error codes WinUSB gives; the library returns them as they are,
// but for a device that went away.
constexpr std::uint32_t FileNotFound = 2;
constexpr std::uint32_t InvalidHandle = 6;
constexpr std::uint32_t BadCommand = 22; // the device was unplugged under the handle
constexpr std::uint32_t NotSupported = 50;

// Groups the codes that mean the handle is of no more use. transfer() answers them by closing the
// device, while other errors leave it open for the next call.
bool gone(std::uint32_t error) {
    return error == FileNotFound || error == InvalidHandle || error == BadCommand ||
           error == status::NotConnected;
}

std::string described(const UsbDevice& target) {
    std::string out = usbIds(target.vendor, target.product);
    if (target.serial)
        out += " with serial '" + *target.serial + "'";
    if (target.place) {
        out += " at ";
        out += placeText(*target.place);
    }
    return out;
}

// Holds at most one open device. Both write() and read() go through open(), which does nothing
// while a handle is held, and then through transfer(), which drops the handle when the device is
// gone. That makes the following call search again, so replugging needs no action from the caller.
class WinUsbBackend final : public Backend {
public:
    WinUsbBackend(UsbDevice target, unsigned timeoutMs, MessageSink say)
        : target_(std::move(target)), timeoutMs_(timeoutMs), say_(std::move(say)) {}
    ~WinUsbBackend() override { close(); }

    Status write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 std::span<const std::uint8_t> data) override {
        if (const Status opened = open(); opened != status::Success)
            return opened;
        // WinUSB only reads an OUT buffer; its parameter is not const.
        auto* bytes = const_cast<std::uint8_t*>(data.data());
        std::uint32_t moved = 0;
        return transfer(VendorOut, request, value, index, bytes, data.size(), moved);
    }

    Status read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> buffer, std::uint32_t& received) override {
        // Cleared before open(), so the caller sees 0 bytes also when no device could be opened.
        received = 0;
        if (const Status opened = open(); opened != status::Success)
            return opened;
        return transfer(VendorIn, request, value, index, buffer.data(), buffer.size(), received);
    }

    // The board's range request is not documented, so nothing is sent.
    Status setBoardRange(std::uint32_t) override { return status::NotSupported; }

private:
    Status transfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                    std::uint16_t index, std::uint8_t* data, std::size_t length,
                    std::uint32_t& moved) {
        moved = 0;
        std::uint32_t transferred = 0;
        const std::uint32_t error =
            winusb::controlTransfer(device_, requestType, request, value, index, data,
                                    static_cast<std::uint16_t>(length), transferred);
        if (error != 0) {
            if (gone(error)) {
                close(); // the next call looks for the device afresh
                tell("USB device " + described(target_) + " is not connected");
                return status::NotConnected;
            }
            return error; // 31 for a stall, 121 for a timeout: Windows' own codes
        }
        // Capped at the length asked for, so a caller never takes more bytes as valid than its
        // buffer holds.
        moved = std::min<std::uint32_t>(transferred, static_cast<std::uint32_t>(length));
        // A short write is a failure, but a short read is not. With 8 bytes asked for and 5 moved,
        // an OUT transfer gives GenFailure, while an IN transfer succeeds and reports 5.
        if ((requestType & 0x80) == 0 && moved < length)
            return status::GenFailure;
        return status::Success;
    }

    // Tries the present devices that match the ids and, if given, the place, and keeps the first
    // one that opens and has the wanted serial. On failure device_ stays null and explain() picks
    // the status.
    Status open() {
        if (device_ != nullptr)
            return status::Success;
        std::uint32_t listError = 0;
        const std::vector<WinUsbEntry> entries = winUsbDevices(listError);
        if (listError != 0) {
            tell("cannot list USB devices: Windows error " + std::to_string(listError));
            return listError;
        }
        std::uint32_t openError = 0;
        int matching = 0;
        const WinUsbEntry* opened = nullptr;
        for (const WinUsbEntry& entry : entries) {
            if (entry.vendor != target_.vendor || entry.product != target_.product ||
                (target_.place && entry.place != *target_.place))
                continue;
            // Counted before the check for an open device: the loop runs on after a success just
            // to learn how many devices fit, for the message below.
            ++matching;
            if (device_ != nullptr)
                continue;
            std::uint32_t error = 0;
            winusb::Device* candidate = winusb::open(entry.path, error);
            if (candidate == nullptr) {
                // The first failure is kept for explain(). It counts only if no other candidate
                // opens.
                if (openError == 0)
                    openError = error;
                continue;
            }
            // The serial can be read only through an open handle, so a candidate with another
            // serial has to be closed again here, before its pointer is dropped.
            if (target_.serial && serialOf(candidate) != *target_.serial) {
                winusb::close(candidate);
                continue;
            }
            device_ = candidate;
            // Points into `entries`, which must stay unchanged for as long as `opened` is used.
            opened = &entry;
        }
        if (device_ == nullptr)
            return explain(openError);
        winusb::setTimeout(device_, timeoutMs_);
        // Forgetting the last message after a success lets the same trouble be told again if it
        // comes back later.
        lastMessage_.clear();
        // Goes straight to say_, past the repeat check in tell(), so it is said at each opening
        // that finds several matches, including one after a replug. A serial or a place in the
        // setting keeps it quiet.
        if (!target_.serial && !target_.place && matching > 1)
            say_("USB device " + described(target_) + " names " + std::to_string(matching) +
                 " devices; opened the one at " + placeText(opened->place) +
                 ". Name one with usb:" + usbIds(target_.vendor, target_.product) +
                 ":SERIAL or usb:" + usbIds(target_.vendor, target_.product) + "@BUS-PORT");
        return status::Success;
    }

    // Sets the timeout itself, because open() sets it only on the device it keeps, after this
    // check. A descriptor or string that cannot be read gives an empty text, which differs from
    // any non-empty serial asked for.
    std::string serialOf(winusb::Device* candidate) const {
        winusb::setTimeout(candidate, timeoutMs_);
        const auto indexes = readDeviceDescriptor(candidate);
        if (!indexes)
            return {};
        return readUsbString(candidate, indexes->serial).value_or("");
    }

    // Turns the outcome of a search without success into a message and a status. Zero means no
    // matching device refused to open: either none was present or those that opened had another
    // serial, and both are told as not connected.
    Status explain(std::uint32_t openError) {
        const std::string device = "USB device " + described(target_);
        if (openError == status::AccessDenied) {
            tell("cannot open " + device + ": another program has it open");
            return status::AccessDenied;
        }
        if (openError != 0) {
            tell("cannot open " + device + " (Windows error " + std::to_string(openError) +
                 "): is it bound to the WinUSB driver?");
            return openError == NotSupported ? status::NotSupported : openError;
        }
        tell(device + " is not connected");
        return status::NotConnected;
    }

    void close() {
        if (device_ != nullptr)
            winusb::close(device_);
        // Null is the mark for "not open" that open() tests, and it makes a second close(), such
        // as the destructor's after a lost device, do nothing.
        device_ = nullptr;
    }

    // Callers may retry often while a device is missing. Only a message that differs from the last
    // one is passed on, so a run of equal failures is told once.
    void tell(const std::string& message) {
        if (message == lastMessage_)
            return;
        lastMessage_ = message;
        say_(message);
    }

    UsbDevice target_;
    unsigned timeoutMs_;
    MessageSink say_;
    winusb::Device* device_ = nullptr;
    std::string lastMessage_;
};

} // namespace

// Opens nothing yet: a missing device shows up as the status of the first read or write, not here.
std::unique_ptr<Backend> makeUsbBackend(const UsbDevice& target, unsigned timeoutMs,
                                        MessageSink say) {
    return std::make_unique<WinUsbBackend>(target, timeoutMs, std::move(say));
}

} // namespace ridodi
