#pragma once

#include "device/DeviceLibrary.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A DeviceLibrary that records every call exactly as it arrives (null data
// stays distinguishable from an empty buffer) and answers with scripted
// statuses and read bytes.
class RecordingLibrary final : public device::DeviceLibrary {
public:
    enum class Kind { Write, Read, BoardRange };

    struct Call {
        Kind kind = Kind::Write;
        std::uint32_t device = 0;
        std::uint8_t request = 0;
        std::uint16_t value = 0;
        std::uint16_t index = 0;
        std::uint32_t size = 0;         // write size, or read capacity passed in
        bool dataIsNull = false;        // the data pointer was null
        std::vector<std::uint8_t> data; // write payload as passed
        std::uint32_t range = 0;        // DACSetBoardRange only
    };

    std::vector<Call> calls;
    device::Status nextStatus = 0;       // returned by every call
    std::vector<std::uint8_t> readReply; // bytes a read delivers (cut to capacity)
    std::vector<std::string> messages;   // what the library "said"; TakeMessages empties it

    device::Status GenericVendorWrite(std::uint32_t dev, std::uint8_t request, std::uint16_t value,
                                      std::uint16_t index, std::uint32_t size,
                                      const std::uint8_t* data) override {
        Call c{Kind::Write, dev, request, value, index, size, data == nullptr, {}, 0};
        if (data != nullptr)
            c.data.assign(data, data + size);
        calls.push_back(c);
        return nextStatus;
    }

    device::Status GenericVendorRead(std::uint32_t dev, std::uint8_t request, std::uint16_t value,
                                     std::uint16_t index, std::uint32_t* size,
                                     std::uint8_t* data) override {
        Call c{Kind::Read, dev, request, value, index, *size, data == nullptr, {}, 0};
        calls.push_back(c);
        if (nextStatus != 0)
            return nextStatus;
        std::uint32_t n =
            std::min<std::uint32_t>(*size, static_cast<std::uint32_t>(readReply.size()));
        for (std::uint32_t i = 0; i < n; ++i)
            data[i] = readReply[i];
        *size = n;
        return 0;
    }

    device::Status DACSetBoardRange(std::uint32_t dev, std::uint32_t range) override {
        Call c{};
        c.kind = Kind::BoardRange;
        c.device = dev;
        c.range = range;
        calls.push_back(c);
        return nextStatus;
    }

    std::vector<std::string> TakeMessages() override { return std::exchange(messages, {}); }
};

} // namespace testing_support
