// Trace targets on POSIX systems: files, FIFOs, sockets and terminals.
#include "TraceFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ridodi {

namespace {

enum Kind { File, Pipe, Socket };

// O_NONBLOCK: a FIFO without a reader refuses the open at once instead of
// waiting for one, and a full pipe or a stopped terminal refuses a write
// instead of holding the call; regular files ignore it.
constexpr int AppendFlags = O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Standard error's flags belong to the program: O_NONBLOCK set on it would
// reach every writer. A pipe or a terminal gets a description of its own,
// opened non-blocking; a regular file never waits and a socket is sent to
// with MSG_DONTWAIT, so for them a duplicate serves.
int openStandardError() {
    struct stat info {};
    if (fstat(STDERR_FILENO, &info) != 0)
        return -1;
    if (!S_ISREG(info.st_mode) && !S_ISSOCK(info.st_mode))
        if (const int fd = ::open("/proc/self/fd/2", AppendFlags); fd >= 0)
            return fd;
    // Without /proc this duplicate can wait, as any write to standard error can.
    return fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
}

// A program started with a standard stream closed would see the trace take
// that descriptor, and its own output (an error text on "standard error")
// would land in the trace. The trace keeps to descriptors from 3 up.
int aboveStandardStreams(int fd) {
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    ::close(fd);
    errno = error;
    return moved;
}

// A pipe whose reader went away answers EPIPE and raises SIGPIPE, which
// would end the program: the signal is blocked for the write and taken back
// when the write raised it.
ssize_t writeWithoutSigpipe(int fd, const char* bytes, std::size_t count) {
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, bytes, count);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const timespec noWait{};
        sigtimedwait(&pipeSignal, nullptr, &noWait);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return written;
}

} // namespace

TraceFile openTraceFile(const std::string& target, std::string& error) {
    // Created for its owner alone: a trace can hold device data.
    const int fd = aboveStandardStreams(
        target == "-" ? openStandardError() : ::open(target.c_str(), AppendFlags | O_CREAT, 0600));
    if (fd < 0) {
        const int code = errno;
        error = "RIDODI_TRACE: cannot append to '" + target + "': " + std::strerror(code);
        struct stat info {};
        if (code == ENXIO && stat(target.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
            error += " (a FIFO that no process reads)";
        return {};
    }
    struct stat info {};
    fstat(fd, &info);
    const Kind kind = S_ISSOCK(info.st_mode) ? Socket : S_ISFIFO(info.st_mode) ? Pipe : File;
    return {fd, kind};
}

std::size_t writeTraceFile(const TraceFile& file, std::string_view bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t count = bytes.size() - done;
        const ssize_t n = file.kind == Socket
                              ? ::send(file.fd, from, count, MSG_DONTWAIT | MSG_NOSIGNAL)
                          : file.kind == Pipe ? writeWithoutSigpipe(file.fd, from, count)
                                              : ::write(file.fd, from, count);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else {
            // n == 0: took nothing and said no reason.
            error = std::strerror(n == 0 ? EIO : errno);
            break;
        }
    }
    return done;
}

void closeTraceFile(const TraceFile& file) {
    ::close(file.fd);
}

void writeStandardError(std::string_view text) {
    const int fd = openStandardError();
    if (fd < 0)
        return;
    writeWithoutSigpipe(fd, text.data(), text.size());
    ::close(fd);
}

long currentProcess() {
    return static_cast<long>(::getpid());
}

} // namespace ridodi
