#pragma once

#include "device/DeviceLibrary.h"

#include <mutex>

namespace device {

// The production DeviceLibrary: forwards each call to libridodi, and keeps
// what the library says (through its message callback, which this registers)
// until it is taken. One lives at a time: the callback is the library's one.
class RidodiLibrary final : public DeviceLibrary {
public:
    RidodiLibrary();
    ~RidodiLibrary() override;
    RidodiLibrary(const RidodiLibrary&) = delete;
    RidodiLibrary& operator=(const RidodiLibrary&) = delete;

    Status GenericVendorWrite(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                              std::uint16_t index, std::uint32_t size,
                              const std::uint8_t* data) override;
    Status GenericVendorRead(std::uint32_t device, std::uint8_t request, std::uint16_t value,
                             std::uint16_t index, std::uint32_t* size, std::uint8_t* data) override;
    Status DACSetBoardRange(std::uint32_t device, std::uint32_t range) override;
    std::vector<std::string> TakeMessages() override;

private:
    static void Hear(const char* message, void* self);

    std::mutex mutex_; // the library may speak on any thread that calls it
    std::vector<std::string> messages_;
};

} // namespace device
