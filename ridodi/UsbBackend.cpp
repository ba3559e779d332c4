#include "UsbBackend.h"

#include "LibusbStatus.h"
#include "UsbListing.h"
#include "UsbQuery.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace ridodi {

namespace {

constexpr std::uint8_t VendorOut = 0x40; // vendor request, host to device, to the device
constexpr std::uint8_t VendorIn = 0xC0;

// The target as messages name it: "1D50:6018", with its serial or its place.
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

// What a search met on the bus besides the device it looked for; enough to
// say why it found none.
struct Search {
    libusb_device_handle* handle = nullptr; // the device, opened
    int listError = LIBUSB_SUCCESS;         // the devices could not be listed
    int openError = LIBUSB_SUCCESS; // the first device with the ids that could not be opened
    bool unanswered = false;        // a device with the ids did not answer for its serial
    UsbPlace place;                 // where the opened device sits
    int others = 0;                 // further devices the target names as well
};

class UsbBackend final : public Backend {
public:
    UsbBackend(UsbDevice target, unsigned timeoutMs, MessageSink say)
        : target_(std::move(target)), timeoutMs_(timeoutMs), say_(std::move(say)) {}

    ~UsbBackend() override {
        close();
        if (context_ != nullptr)
            libusb_exit(context_);
    }

    Status write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 std::span<const std::uint8_t> data) override {
        if (const Status opened = open(); opened != status::Success)
            return opened;
        // libusb only reads an OUT buffer; its parameter is not const.
        auto* bytes = const_cast<std::uint8_t*>(data.data());
        std::uint32_t moved = 0;
        return transfer(VendorOut, request, value, index, bytes, data.size(), moved);
    }

    Status read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> buffer, std::uint32_t& received) override {
        received = 0;
        if (const Status opened = open(); opened != status::Success)
            return opened;
        return transfer(VendorIn, request, value, index, buffer.data(), buffer.size(), received);
    }

    // The board's range request is not documented, so nothing is sent.
    Status setBoardRange(std::uint32_t) override { return status::NotSupported; }

private:
    // Every control transfer goes through here: the timeout, the reopen after
    // a lost device and the short-write rule live in one place. The length
    // fits wLength: the library checked it before any backend sees it.
    Status transfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                    std::uint16_t index, std::uint8_t* data, std::size_t length,
                    std::uint32_t& moved) {
        moved = 0;
        const int result =
            libusb_control_transfer(handle_, requestType, request, value, index, data,
                                    static_cast<std::uint16_t>(length), timeoutMs_);
        if (result < 0) {
            if (result == LIBUSB_ERROR_NO_DEVICE)
                close(); // the next call looks for the device afresh
            return statusFromLibusb(result);
        }
        moved = static_cast<std::uint32_t>(std::min<std::size_t>(result, length));
        const bool out = (requestType & LIBUSB_ENDPOINT_IN) == 0;
        if (out && moved < length)
            return status::GenFailure;
        return status::Success;
    }

    Status open() {
        if (handle_ != nullptr)
            return status::Success;
        if (context_ == nullptr) {
            if (const int result = libusb_init(&context_); result < 0) {
                context_ = nullptr;
                tell(std::string("cannot start libusb: ") + libusb_strerror(result));
                return statusFromLibusb(result);
            }
        }
        const Search search = find();
        if (search.handle == nullptr)
            return explain(search);
        handle_ = search.handle;
        lastMessage_.clear();
        // Ids alone may name several devices; the first one found is opened,
        // and the user hears which, and how to name exactly one.
        if (search.others > 0)
            say_("USB device " + described(target_) + " names " +
                 std::to_string(search.others + 1) + " devices; opened the one at " +
                 placeText(search.place) +
                 ". Name one with usb:" + usbIds(target_.vendor, target_.product) +
                 ":SERIAL or usb:" + usbIds(target_.vendor, target_.product) + "@BUS-PORT");
        return status::Success;
    }

    // Opens the first device with the target's ids, place and serial. The
    // place is checked before opening; the serial can only be read after.
    Search find() {
        Search search;
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context_, &list);
        if (count < 0) {
            search.listError = static_cast<int>(count);
            return search;
        }
        const bool byIdsAlone = !target_.serial && !target_.place;
        for (ssize_t i = 0; i < count; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) < 0 ||
                descriptor.idVendor != target_.vendor || descriptor.idProduct != target_.product)
                continue;
            if (target_.place && placeOf(list[i]) != *target_.place)
                continue;
            if (search.handle != nullptr) {
                // Found already: only count who else the ids name.
                if (byIdsAlone)
                    ++search.others;
                continue;
            }
            libusb_device_handle* candidate = nullptr;
            if (const int result = libusb_open(list[i], &candidate); result < 0) {
                if (search.openError == LIBUSB_SUCCESS)
                    search.openError = result;
                continue;
            }
            if (target_.serial && !hasTargetSerial(candidate, descriptor.iSerialNumber, search))
                libusb_close(candidate);
            else {
                search.handle = candidate;
                search.place = placeOf(list[i]);
            }
        }
        libusb_free_device_list(list, 1);
        return search;
    }

    bool hasTargetSerial(libusb_device_handle* candidate, std::uint8_t serialIndex,
                         Search& search) const {
        UsbStringReader strings(candidate, timeoutMs_);
        const UsbText serial = strings.read(serialIndex);
        if (strings.timedOut())
            search.unanswered = true;
        return serial.text == target_.serial;
    }

    // Says why no device was found, once per reason, and gives the status.
    Status explain(const Search& search) {
        const std::string device = std::string("USB device ").append(described(target_));
        if (search.listError != LIBUSB_SUCCESS) {
            tell(std::string("cannot list USB devices: ") + libusb_strerror(search.listError));
            return statusFromLibusb(search.listError);
        }
        if (search.openError == LIBUSB_ERROR_ACCESS) {
            tell("access to " + device +
                 " denied: " + missingRule(target_.vendor, target_.product));
            return statusFromLibusb(search.openError);
        }
        if (search.openError != LIBUSB_SUCCESS) {
            tell("cannot open " + device + ": " + libusb_strerror(search.openError));
            return statusFromLibusb(search.openError);
        }
        if (search.unanswered) {
            tell(device + " does not answer: no serial number within " +
                 std::to_string(timeoutMs_) + " ms");
            return status::Timeout;
        }
        tell(device + " is not connected");
        return status::NotConnected;
    }

    void close() {
        if (handle_ != nullptr)
            libusb_close(handle_);
        handle_ = nullptr;
    }

    // A state that persists (not connected, no access) is told once, not per call.
    void tell(const std::string& message) {
        if (message == lastMessage_)
            return;
        lastMessage_ = message;
        say_(message);
    }

    UsbDevice target_;
    unsigned timeoutMs_;
    MessageSink say_;
    libusb_context* context_ = nullptr;
    libusb_device_handle* handle_ = nullptr;
    std::string lastMessage_;
};

} // namespace

std::unique_ptr<Backend> makeUsbBackend(const UsbDevice& target, unsigned timeoutMs,
                                        MessageSink say) {
    return std::make_unique<UsbBackend>(target, timeoutMs, std::move(say));
}

} // namespace ridodi
