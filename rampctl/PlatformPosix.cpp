/*
 * Answers the platform calls with POSIX ones, passing arguments and paths on as the bytes they
 * are.
 */
#include "Platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace rampctl::platform {

std::vector<std::string> Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// POSIX streams know no text mode, so there is nothing to switch.
void UseBinaryStandardStreams() {}

void SetEnvironment(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

int OpenForReading(const std::string& path) {
    return path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

void CloseFile(int fd) {
    ::close(fd);
}

int CheckAppendable(const std::string& path) {
    // With O_NONBLOCK a FIFO without a reader fails at once with ENXIO.
    const int fd = ::open(path.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

} // namespace rampctl::platform
