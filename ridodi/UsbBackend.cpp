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

std::string ids(const UsbDevice& target) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04X:%04X", target.vendor, target.product);
    std::string out = text.data();
    if (target.serial)
        out += " with serial '" + *target.serial + "'";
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
        std::array<unsigned char, 256> buffer{};
        const int length = libusb_get_string_descriptor_ascii(handle, stringIndex, buffer.data(),
                                                              static_cast<int>(buffer.size()));
        if (length < 0)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(buffer.data()),
                           static_cast<std::size_t>(length));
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
