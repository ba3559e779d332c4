// What a shared simulator is on every system: its name, and each problem
// said once. The calls are SharedSimulatorPosix.cpp's and
// SharedSimulatorWindows.cpp's.
#include "SharedSimulator.h"

#include "Messages.h"

#include <utility>

namespace ridodi {

SharedSimulator::SharedSimulator(std::string name, unsigned timeoutMs, SimulatedDevice::Clock clock)
    : name_(std::move(name)), timeoutMs_(timeoutMs), device_(std::move(clock)) {}

void SharedSimulator::sayOnce(const std::string& problem) {
    if (problem == lastProblem_)
        return;
    lastProblem_ = problem;
    say("sim:" + name_ + ": " + problem);
}

} // namespace ridodi
