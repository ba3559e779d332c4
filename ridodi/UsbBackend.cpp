#include "ridodi/UsbBackend.h"

#include "ridodi/LibusbStatus.h"

#include <libusb.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

namespace ridodi {

namespace {

constexpr std::uint8_t VendorOut = 0x40; // vendor request, host to device, to the device
constexpr std::uint8_t VendorIn = 0xC0;
constexpr std::uint8_t StandardIn = 0x80;
constexpr std::uint8_t GetDescriptor = 0x06;
constexpr std::uint16_t StringDescriptor = 0x0300;

std::string ids(const UsbDevice& target) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04X:%04X", target.vendor, target.product);
    std::string out = text.data();
    if (target.serial)
        out += " with serial '" + *target.serial + "'";
    return out;
}

// UTF-16LE code units of a string descriptor as UTF-8, to compare with the
// serial the user typed.
std::string utf8FromUtf16(const std::uint8_t* data, std::size_t size) {
    std::string out;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        char32_t c = data[i] | (data[i + 1] << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < size) {
            const char32_t low = data[i + 2] | (data[i + 3] << 8);
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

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
        return transfer(handle_, VendorOut, request, value, index, bytes, data.size(), moved);
    }

    Status read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> buffer, std::uint32_t& received) override {
        received = 0;
        if (const Status opened = open(); opened != status::Success)
            return opened;
        return transfer(handle_, VendorIn, request, value, index, buffer.data(), buffer.size(),
                        received);
    }

    // The board's range request is not documented, so nothing is sent.
    Status setBoardRange(std::uint32_t) override { return status::NotSupported; }

private:
    // Every control transfer goes through here: the timeout, the reopen after
    // a lost device and the short-write rule live in one place.
    Status transfer(libusb_device_handle* handle, std::uint8_t requestType, std::uint8_t request,
                    std::uint16_t value, std::uint16_t index, std::uint8_t* data,
                    std::size_t length, std::uint32_t& moved) {
        moved = 0;
        if (length > 0xFFFF)
            return status::InvalidParameter; // wLength is 16 bits; never cut the data
        const int result = libusb_control_transfer(handle, requestType, request, value, index, data,
                                                   static_cast<std::uint16_t>(length), timeoutMs_);
        if (result < 0) {
            if (result == LIBUSB_ERROR_NO_DEVICE && handle == handle_)
                close(); // the next call looks for the device afresh
            return statusFromLibusb(result);
        }
        moved = static_cast<std::uint32_t>(result);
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
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(context_, &list);
        if (count < 0) {
            tell(std::string("cannot list USB devices: ") +
                 libusb_strerror(static_cast<int>(count)));
            return statusFromLibusb(static_cast<int>(count));
        }
        int openError = LIBUSB_SUCCESS;
        for (ssize_t i = 0; i < count && handle_ == nullptr; ++i) {
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(list[i], &descriptor) < 0 ||
                descriptor.idVendor != target_.vendor || descriptor.idProduct != target_.product)
                continue;
            libusb_device_handle* candidate = nullptr;
            if (const int result = libusb_open(list[i], &candidate); result < 0) {
                if (openError == LIBUSB_SUCCESS)
                    openError = result;
                continue;
            }
            if (target_.serial && serialOf(candidate, descriptor.iSerialNumber) != target_.serial)
                libusb_close(candidate);
            else
                handle_ = candidate;
        }
        libusb_free_device_list(list, 1);

        if (handle_ != nullptr) {
            lastMessage_.clear();
            return status::Success;
        }
        if (openError == LIBUSB_ERROR_ACCESS)
            tell("access to USB device " + ids(target_) +
                 " denied: the udev rule is missing (install it as the README says)");
        else if (openError != LIBUSB_SUCCESS)
            tell("cannot open USB device " + ids(target_) + ": " + libusb_strerror(openError));
        else
            tell("USB device " + ids(target_) + " is not connected");
        return openError != LIBUSB_SUCCESS ? statusFromLibusb(openError) : status::NotConnected;
    }

    std::optional<std::string> serialOf(libusb_device_handle* handle, std::uint8_t stringIndex) {
        if (stringIndex == 0)
            return std::nullopt;
        std::array<std::uint8_t, 255> buffer{};
        std::uint32_t got = 0;
        // String 0 lists the languages; the serial is read in the first one.
        if (transfer(handle, StandardIn, GetDescriptor, StringDescriptor, 0, buffer.data(),
                     buffer.size(), got) != status::Success ||
            got < 4)
            return std::nullopt;
        const auto language = static_cast<std::uint16_t>(buffer[2] | (buffer[3] << 8));
        if (transfer(handle, StandardIn, GetDescriptor, StringDescriptor | stringIndex, language,
                     buffer.data(), buffer.size(), got) != status::Success ||
            got < 2)
            return std::nullopt;
        const std::size_t length = std::min<std::size_t>(buffer[0], got);
        return utf8FromUtf16(buffer.data() + 2, length < 2 ? 0 : length - 2);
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
