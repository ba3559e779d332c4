// The simulated ramp generator driven by a stream of arbitrary requests,
// payloads, read capacities and clock steps. Besides surviving them, it must
// answer every request with success or a stall, never report more than a
// read's capacity nor touch the buffer past what it reports, leave its state
// alone on a read or a refused write, and show the effect of an accepted one.
//
// Input, repeated: op (kind in bits 0-1, clock step shift in bits 2-7),
// clock step (2 bytes), request (1), value (2), index (2), length (2), then
// for a write up to `length` payload bytes.
#include "FuzzInput.h"
#include "SimulatedDevice.h"
#include "protocol/RampProtocol.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

using ridodi::SimulatedDevice;
using ridodi::Status;
namespace status = ridodi::status;

constexpr std::uint8_t Sentinel = 0xA5;
using protocol::IndexAllDacs;
constexpr std::chrono::nanoseconds MaxTime{std::int64_t{1} << 62};

using Block = protocol::StatusBytes;
using protocol::RampFields;
using protocol::StatusBlock;
using Snapshot = std::array<Block, protocol::DacCount>;

// Every DAC's status block, read at the current clock so nothing moves meanwhile.
Snapshot snapshot(SimulatedDevice& device) {
    Snapshot s{};
    for (int dac = 0; dac < protocol::DacCount; ++dac) {
        std::uint32_t received = 0;
        require(device.read(protocol::RampRequest, 0, static_cast<std::uint16_t>(dac), s[dac],
                            received) == status::Success);
        require(received == protocol::StatusBlockSize);
    }
    return s;
}

// What any status block must show, whatever came before.
void checkBlock(int dac, const Block& bytes) {
    require(bytes[1] <= 1); // running is 0 or 1, nothing else
    const StatusBlock b = protocol::DecodeStatus(bytes);
    require(b.dac == dac);
    require(b.divisor != 0);
    if (!b.running) {
        require(b.output == 0);
        return;
    }
    const RampFields ramp = protocol::DecodeRamp(b.record);
    const unsigned top = std::min<unsigned>(ramp.bias + ramp.amplitude, 0xFFFFu);
    require(b.output >= ramp.bias && b.output <= top);
}

bool holds(const StatusBlock& b, std::span<const std::uint8_t> data) {
    return std::equal(data.begin(), data.end(), b.record.begin(), b.record.end());
}

// A just-started DAC is at the first point of its ramp.
void checkJustStarted(const StatusBlock& b) {
    require(b.running);
    const RampFields ramp = protocol::DecodeRamp(b.record);
    const unsigned cycle = unsigned{ramp.rampUp} + ramp.hold + ramp.rampDown;
    const unsigned expected = ramp.rampUp > 0 || cycle == 0
                                  ? ramp.bias
                                  : std::min<unsigned>(ramp.bias + ramp.amplitude, 0xFFFFu);
    require(b.output == expected);
}

void checkAcceptedWrite(std::uint16_t value, std::uint16_t index,
                        std::span<const std::uint8_t> data, const Snapshot& before,
                        const Snapshot& after) {
    const bool all = index == IndexAllDacs;
    for (int dac = 0; dac < protocol::DacCount; ++dac) {
        const StatusBlock was = protocol::DecodeStatus(before[dac]);
        const StatusBlock is = protocol::DecodeStatus(after[dac]);
        const bool target = all || index == dac;
        if (value == protocol::ValueSetTick) { // the tick divisor, for every DAC, from now on
            require(is.divisor == index);
            StatusBlock rest = is;
            rest.divisor = was.divisor;
            require(rest == was);
            continue;
        }
        if (!target) {
            require(is == was);
            continue;
        }
        switch (value) {
        case protocol::ValueLoad: // the record changes, running does not
            require(data.size() == protocol::RampRecordSize && holds(is, data));
            require(is.running == was.running);
            break;
        case protocol::ValueRun: // with a record, the record too
            if (!data.empty())
                require(holds(is, data));
            else
                require(is.record == was.record);
            checkJustStarted(is);
            break;
        case protocol::ValueStop:
            require(!is.running && is.output == 0);
            require(is.record == was.record && is.divisor == was.divisor &&
                    is.boardRange == was.boardRange);
            break;
        default:
            require(false); // no other value is a command
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::chrono::nanoseconds now{0};
    SimulatedDevice device([&now] { return now; });
    FuzzInput in(data, size);
    std::vector<std::uint8_t> buffer;

    while (!in.empty()) {
        const std::uint8_t op = in.u8();
        // Steps from nanoseconds to days, so ramps run through many cycles.
        const std::int64_t step = std::int64_t{in.u16()} << ((op >> 2) % 48);
        now += std::chrono::nanoseconds(std::min(step, (MaxTime - now).count()));
        const std::uint8_t request = in.u8();
        const std::uint16_t value = in.u16();
        const std::uint16_t index = in.u16();
        const std::uint16_t length = in.u16();

        const Snapshot before = snapshot(device);
        for (int dac = 0; dac < protocol::DacCount; ++dac)
            checkBlock(dac, before[dac]);

        switch (op & 3) {
        case 0:
        case 3: {
            const auto payload = in.take(length);
            const Status result = device.write(request, value, index, payload);
            require(result == status::Success || result == status::GenFailure);
            const Snapshot after = snapshot(device);
            if (result == status::GenFailure) {
                require(after == before);
            } else {
                require(request == protocol::RampRequest);
                checkAcceptedWrite(value, index, payload, before, after);
            }
            break;
        }
        case 1: {
            buffer.assign(length, Sentinel);
            std::uint32_t received = 0xDEADBEEF;
            const Status result = device.read(request, value, index, buffer, received);
            require(result == status::Success || result == status::GenFailure);
            require(received <= length && received <= protocol::StatusBlockSize);
            require(std::all_of(buffer.begin() + received, buffer.end(),
                                [](std::uint8_t b) { return b == Sentinel; }));
            if (result == status::GenFailure) {
                require(received == 0);
            } else {
                require(request == protocol::RampRequest && value == 0 &&
                        index < protocol::DacCount);
                require(received == std::min<std::uint32_t>(length, protocol::StatusBlockSize));
                require(
                    std::equal(buffer.begin(), buffer.begin() + received, before[index].begin()));
            }
            require(snapshot(device) == before);
            break;
        }
        case 2: {
            const std::uint32_t range = std::uint32_t{value} << 16 | index;
            require(device.setBoardRange(range) == status::Success);
            const Snapshot after = snapshot(device);
            for (int dac = 0; dac < protocol::DacCount; ++dac) {
                require(protocol::DecodeStatus(after[dac]).boardRange ==
                        static_cast<std::uint8_t>(range));
                require(
                    std::equal(before[dac].begin(), before[dac].begin() + 13, after[dac].begin()));
            }
            break;
        }
        }
    }
    const Snapshot last = snapshot(device);
    for (int dac = 0; dac < protocol::DacCount; ++dac)
        checkBlock(dac, last[dac]);
    return 0;
}
