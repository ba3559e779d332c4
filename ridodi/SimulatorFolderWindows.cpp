// Named simulators keep their state in a folder whose ownership and
// permissions guard it; Windows has neither check here, so it has no folder
// and lists no simulators.
#include "SimulatorFolder.h"

namespace ridodi {

SimulatorFolder simulatorFolder(bool) {
    return {{}, "named simulators (sim:NAME) are not available on Windows; use sim"};
}

OwnFile openOwnFile(const std::string& path, int) {
    OwnFile file;
    file.error = path + ": named simulators are not available on Windows";
    return file;
}

std::vector<std::string> simulatorNames() {
    return {};
}

} // namespace ridodi
