#pragma once

#include "Backend.h"
#include "protocol/RampProtocol.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

namespace ridodi {

// A ramp generator that lives in memory: three DACs driven by request 0xC6,
// deterministic for a given clock. Not thread-safe; the caller serialises.
class SimulatedDevice final : public Backend {
public:
    // Monotonic time since any fixed origin; tests pass a clock they step.
    using Clock = std::function<std::chrono::nanoseconds()>;

    // A fresh device ramps at the speed the window's fields suggest before
    // anyone sets the tick.
    static constexpr std::uint16_t InitialDivisor = protocol::DefaultTickDivisor;

    explicit SimulatedDevice(Clock clock = steadyClock());

    Status write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 std::span<const std::uint8_t> data) override;
    Status read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> buffer, std::uint32_t& received) override;
    Status setBoardRange(std::uint32_t range) override;

    static Clock steadyClock();

    struct Dac {
        protocol::RampRecord record{};
        bool running = false;
        std::uint64_t startTick = 0;
        bool operator==(const Dac&) const = default;
    };
    // Everything the device remembers, so that it can live on in a file and
    // go on in another process. lastTime is on the device's clock, which for
    // the steady clock is the same in every process of the machine.
    struct State {
        std::chrono::nanoseconds lastTime{0};
        std::chrono::nanoseconds pendingTime{0}; // elapsed time not yet a whole tick
        std::uint64_t ticks = 0;
        std::uint16_t divisor = InitialDivisor; // never 0
        std::uint8_t boardRange = 0;
        std::array<Dac, protocol::DacCount> dacs{};
        bool operator==(const State&) const = default;
    };
    const State& state() const { return state_; }
    // `state` must keep the divisor non-zero and pendingTime below one tick.
    void restore(const State& state) { state_ = state; }
    // A fresh device as it would be made now.
    State freshState() const;

private:
    void advanceTicks();
    void start(int dac);
    std::uint16_t outputOf(const Dac& dac) const;

    Clock clock_;
    State state_;
};

} // namespace ridodi
