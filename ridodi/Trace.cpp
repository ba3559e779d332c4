#include "Trace.h"

#include "Messages.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ridodi {

namespace {

void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

void appendData(std::string& out, const std::uint8_t* data, std::uint32_t count) {
    out += " data=";
    if (data == nullptr) {
        out += "null";
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ' ';
        appendHex(out, data[i], 2);
    }
}

std::string head(const char* call, std::uint8_t request, std::uint16_t value, std::uint16_t index) {
    std::string out = call;
    out += " request=";
    appendHex(out, request, 2);
    out += " value=";
    appendHex(out, value, 4);
    out += " index=";
    appendHex(out, index, 4);
    return out;
}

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

// Every line any trace lost in this process. A target that never takes a
// line again (a full disk, /dev/full) would otherwise keep its count for
// ever, so the total is told once more as the process exits: on standard
// error only, since a program's message callback may be gone by then.
std::atomic<std::uint64_t> linesLostInAll{0};
// The process that lost them: a forked child inherits the count and the
// exit handler, but the lines were never its own to tell.
std::atomic<pid_t> losingProcess{0};

void tellLinesLostInAll() {
    if (losingProcess.load() != ::getpid())
        return;
    const std::uint64_t lost = linesLostInAll.load();
    const std::string text = "ridodi: RIDODI_TRACE lost " + std::to_string(lost) +
                             (lost == 1 ? " line" : " lines") + " in all\n";
    const int fd = openStandardError();
    if (fd < 0)
        return;
    writeWithoutSigpipe(fd, text.data(), text.size());
    ::close(fd);
}

} // namespace

std::string secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%lld.%06lld",
                  static_cast<long long>(elapsed / 1000000),
                  static_cast<long long>(elapsed % 1000000));
    return text.data();
}

std::string traceWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       std::uint32_t size, const std::uint8_t* data, std::uint32_t shown,
                       Status status) {
    std::string out = head("GenericVendorWrite", request, value, index);
    out += " size=" + std::to_string(size) + " status=" + std::to_string(status);
    appendData(out, data, shown);
    return out;
}

std::string traceRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint32_t capacity, std::uint32_t received, const std::uint8_t* data,
                      Status status) {
    std::string out = head("GenericVendorRead", request, value, index);
    out += " capacity=" + std::to_string(capacity) + " received=" + std::to_string(received) +
           " status=" + std::to_string(status);
    appendData(out, data, received);
    return out;
}

std::string traceBoardRange(std::uint32_t range, Status status) {
    return "DACSetBoardRange range=" + std::to_string(range) + " status=" + std::to_string(status);
}

std::string TraceSink::open(const std::string& target, bool timed) {
    if (target.empty())
        return {};
    // Created for its owner alone: a trace can hold device data.
    const int fd = aboveStandardStreams(
        target == "-" ? openStandardError() : ::open(target.c_str(), AppendFlags | O_CREAT, 0600));
    if (fd < 0) {
        const int error = errno;
        std::string text =
            "RIDODI_TRACE: cannot append to '" + target + "': " + std::strerror(error);
        struct stat info {};
        if (error == ENXIO && stat(target.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
            text += " (a FIFO that no process reads)";
        return text;
    }
    struct stat info {};
    fstat(fd, &info);
    kind_ = S_ISSOCK(info.st_mode)   ? Kind::Socket
            : S_ISFIFO(info.st_mode) ? Kind::Pipe
                                     : Kind::File;
    fd_ = fd;
    target_ = target;
    timed_ = timed;
    opened_ = std::chrono::steady_clock::now();
    return {};
}

TraceSink::~TraceSink() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t TraceSink::put(std::string_view bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t count = bytes.size() - done;
        const ssize_t n = kind_ == Kind::Socket
                              ? ::send(fd_, from, count, MSG_DONTWAIT | MSG_NOSIGNAL)
                          : kind_ == Kind::Pipe ? writeWithoutSigpipe(fd_, from, count)
                                                : ::write(fd_, from, count);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else {
            if (n == 0)
                errno = EIO; // took nothing and said no reason
            break;
        }
    }
    return done;
}

void TraceSink::line(const std::string& text) {
    if (fd_ < 0)
        return;
    const std::string time = timed_ ? secondsSince(opened_) + ' ' : std::string();
    std::string out;
    if (cut_)
        out += '\n';
    if (lost_ > 0)
        out += time + "lost " + std::to_string(lost_) + (lost_ == 1 ? " line" : " lines") +
               ": the trace could not take them\n";
    const std::size_t gap = out.size();
    out += time;
    out += text;
    out += '\n';
    const std::size_t written = put(out);
    if (written == out.size()) {
        lost_ = 0;
        cut_ = false;
        return;
    }
    const int error = errno;
    if (written >= gap)
        lost_ = 0; // the count went out; only this line is lost
    ++lost_;
    if (linesLostInAll.fetch_add(1) == 0) {
        losingProcess = ::getpid();
        std::atexit(tellLinesLostInAll);
    }
    if (written > 0)
        cut_ = written != gap;
    if (!toldLoss_) {
        toldLoss_ = true;
        say("RIDODI_TRACE: cannot write to '" + target_ + "': " + std::strerror(error) +
            "; the calls go on, and the trace gets the count of lines lost where it takes "
            "lines again");
    }
}

} // namespace ridodi
