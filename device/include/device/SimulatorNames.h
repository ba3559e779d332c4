#pragma once

#include <string>
#include <vector>

namespace device {

// The settings ("sim:NAME") of the user's simulators that keep their state
// across processes, as the device library finds them, in alphabetical order.
std::vector<std::string> NamedSimulatorSettings();

} // namespace device
