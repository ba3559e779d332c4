#pragma once

#include "Backend.h"
#include "SimulatedDevice.h"
#include "SimulatorFolder.h"

#include <string>

namespace ridodi {

// "sim:NAME": the simulated device with its state in a file that every
// process of the user shares. Each call takes the file's lock, reads the
// state, acts on it and, when it changed, writes it whole to a new file that
// replaces the old one: a process killed at any point leaves either the
// state before the call or the one after it, never a mix. The lock is held
// for one call only, and waited for at most `timeoutMs`.
class SharedSimulator final : public Backend {
public:
    SharedSimulator(std::string name, unsigned timeoutMs,
                    SimulatedDevice::Clock clock = SimulatedDevice::steadyClock());

    Status write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                 std::span<const std::uint8_t> data) override;
    Status read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                std::span<std::uint8_t> buffer, std::uint32_t& received) override;
    Status setBoardRange(std::uint32_t range) override;

    // The file the state lives in, once the first call has found the folder.
    const std::string& statePath() const { return statePath_; }

private:
    template <typename Act> Status call(bool changes, Act act);
    bool openLock();
    bool lockWithin();
    // Says `problem` once for as long as it stays the same.
    void sayOnce(const std::string& problem);

    std::string name_;
    unsigned timeoutMs_;
    SimulatedDevice device_;
    std::string statePath_;
    FileDescriptor lock_;
    std::string lastProblem_;
};

} // namespace ridodi
