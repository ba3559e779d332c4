#pragma once

#include "device/DeviceLibrary.h"
#include "ridodi.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A DeviceLibrary that records every request exactly as it arrives (no
// payload stays distinguishable from an empty one) and answers with scripted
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

    device::Status Write(const device::VendorRequest& request) override {
        Call c{Kind::Write,
               DeviceSelector,
               request.request,
               request.value,
               request.index,
               0,
               !request.data,
               {},
               0};
        if (request.data) {
            c.size = static_cast<std::uint32_t>(request.data->size());
            c.data = *request.data;
        }
        calls.push_back(c);
        return nextStatus;
    }

    device::ReadResult Read(const device::VendorRequest& request) override {
        const auto capacity = static_cast<std::uint32_t>(request.data ? request.data->size() : 0);
        calls.push_back(Call{Kind::Read,
                             DeviceSelector,
                             request.request,
                             request.value,
                             request.index,
                             capacity,
                             !request.data,
                             {},
                             0});
        if (nextStatus != 0)
            return {nextStatus, {}};
        const std::size_t n = std::min<std::size_t>(capacity, readReply.size());
        return {0, device::Bytes(readReply.begin(), readReply.begin() + n)};
    }

    device::Status SetBoardRange(std::uint32_t range) override {
        Call c{};
        c.kind = Kind::BoardRange;
        c.device = DeviceSelector;
        c.range = range;
        calls.push_back(c);
        return nextStatus;
    }

    std::vector<std::string> TakeMessages() override { return std::exchange(messages, {}); }
};

} // namespace testing_support
