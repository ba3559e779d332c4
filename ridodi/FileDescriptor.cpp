/*
 * Moves and ends an owned descriptor, treating negative numbers as nothing to close and using the
 * platform's own close call.
 */
#include "FileDescriptor.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace ridodi {

namespace {
void closeDescriptor(int fd) {
#ifdef _WIN32
    ::_close(fd);
#else
    ::close(fd);
#endif
}
} // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        // Assigning over fd_ without this would leak the descriptor held so far.
        if (fd_ >= 0)
            closeDescriptor(fd_);
        fd_ = other.release();
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    if (fd_ >= 0)
        closeDescriptor(fd_);
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

} // namespace ridodi
