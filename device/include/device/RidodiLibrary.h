#pragma once

#include "device/DeviceLibrary.h"

#include <memory>
#include <string>

struct RidodiDevice;

namespace device {

// The production DeviceLibrary: the process's default device through the
// library's three original calls, or a device opened by its setting through
// a handle. What the library says is taken from LibraryMessages.
class RidodiLibrary final : public DeviceLibrary {
public:
    // The process's default device (RIDODI_DEVICE, else the build's default).
    RidodiLibrary();
    ~RidodiLibrary() override;
    RidodiLibrary(const RidodiLibrary&) = delete;
    RidodiLibrary& operator=(const RidodiLibrary&) = delete;

    // The device `setting` names ("" the default device), or null with the
    // status of a malformed setting (87, its reason in TakeMessages). Throws
    // text::NulByteError for a setting holding a NUL, and AmbiguousDeviceError
    // for one that names several attached devices: neither is opened.
    static std::unique_ptr<RidodiLibrary> Open(const std::string& setting, Status& status);

    Status Write(const VendorRequest& request) override;
    ReadResult Read(const VendorRequest& request) override;
    Status SetBoardRange(std::uint32_t range) override;
    std::vector<std::string> TakeMessages() override;

private:
    explicit RidodiLibrary(RidodiDevice* handle);

    RidodiDevice* handle_ = nullptr; // null: the default device
};

} // namespace device
