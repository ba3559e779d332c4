// "sim:NAME" on Windows: refused at each call with one message, so a script
// that names a shared simulator stops at its first line instead of driving
// a private one unawares.
#include "SharedSimulator.h"

#include "Messages.h"

namespace ridodi {

SharedSimulator::SharedSimulator(std::string name, unsigned timeoutMs, SimulatedDevice::Clock clock)
    : name_(std::move(name)), timeoutMs_(timeoutMs), device_(std::move(clock)) {}

void SharedSimulator::sayOnce(const std::string& problem) {
    if (problem == lastProblem_)
        return;
    lastProblem_ = problem;
    say("sim:" + name_ + ": " + problem);
}

Status SharedSimulator::write(std::uint8_t, std::uint16_t, std::uint16_t,
                              std::span<const std::uint8_t>) {
    sayOnce(simulatorFolder(true).error);
    return status::NotSupported;
}

Status SharedSimulator::read(std::uint8_t, std::uint16_t, std::uint16_t, std::span<std::uint8_t>,
                             std::uint32_t& received) {
    received = 0;
    sayOnce(simulatorFolder(true).error);
    return status::NotSupported;
}

Status SharedSimulator::setBoardRange(std::uint32_t) {
    sayOnce(simulatorFolder(true).error);
    return status::NotSupported;
}

} // namespace ridodi
