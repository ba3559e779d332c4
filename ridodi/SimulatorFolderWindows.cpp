// Named simulators keep their state in a folder whose ownership and
// permissions guard it; Windows has neither check here, so it has no folder
// and lists no simulators.
#include "SimulatorFolder.h"

#include <io.h>

namespace ridodi {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::_close(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        ::_close(fd_);
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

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
