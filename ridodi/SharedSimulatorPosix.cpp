// "sim:NAME" on POSIX systems: the state in its file, under an flock().
#include "SharedSimulator.h"

#include "Messages.h"
#include "SimulatorStateFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace ridodi {

namespace {

// One byte more than a state file holds, so a longer file shows as one.
constexpr std::size_t ReadLimit = 4096;

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

std::vector<std::uint8_t> readAll(int fd) {
    std::vector<std::uint8_t> bytes(ReadLimit);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

// Releases the state's lock when the call ends, however it ends.
class Unlock {
public:
    explicit Unlock(int fd) : fd_(fd) {}
    ~Unlock() { ::flock(fd_, LOCK_UN); }
    Unlock(const Unlock&) = delete;
    Unlock& operator=(const Unlock&) = delete;

private:
    int fd_;
};

} // namespace

bool SharedSimulator::openLock() {
    if (lock_)
        return true;
    const SimulatorFolder folder = simulatorFolder(true);
    if (folder.path.empty()) {
        sayOnce(folder.error);
        return false;
    }
    OwnFile lock = openOwnFile(folder.path + "/" + name_ + LockSuffix, O_RDWR | O_CREAT);
    if (!lock.fd) {
        sayOnce(lock.error);
        return false;
    }
    statePath_ = folder.path + "/" + name_ + StateSuffix;
    lock_ = std::move(lock.fd);
    return true;
}

// flock() alone would wait without end; the lock is polled instead. A call
// holds it for tens of microseconds, so the first tries only yield the
// processor (most likely to the holder); then pauses grow to 250 us.
bool SharedSimulator::lockWithin() {
    using namespace std::chrono;
    constexpr int YieldingTries = 64;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs_);
    auto pause = microseconds(10);
    for (int tries = 0;; ++tries) {
        if (::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (steady_clock::now() >= deadline)
            return false;
        if (tries < YieldingTries) {
            std::this_thread::yield();
            continue;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<microseconds>(pause * 2, microseconds(250));
    }
}

template <typename Act> Status SharedSimulator::call(bool changes, Act act) {
    if (!openLock())
        return status::AccessDenied;
    if (!lockWithin()) {
        say("sim:" + name_ + ": its state stayed locked by another process for " +
            std::to_string(timeoutMs_) + " ms");
        return status::Busy;
    }
    const Unlock unlock(lock_.get());

    SavedSimulator saved;
    bool save = changes;
    OwnFile file = openOwnFile(statePath_, O_RDONLY);
    if (!file.error.empty()) {
        // Never read nor replaced: a file that is not ours in our folder is
        // someone's doing, and the user should look at it.
        sayOnce(file.error + "; the simulator is not used");
        return status::AccessDenied;
    }
    if (file.absent) {
        saved.device = device_.freshState();
        save = true; // from now on the simulator is listed
    } else {
        const DecodedSimulator decoded = decodeSimulator(readAll(file.fd.get()));
        if (decoded.saved) {
            saved = *decoded.saved;
        } else {
            say("sim:" + name_ + ": its state in " + statePath_ + " was damaged (" +
                decoded.damage + "); it starts afresh");
            saved.device = device_.freshState();
            save = true;
        }
    }
    file.fd = FileDescriptor();
    lastProblem_.clear();

    device_.restore(saved.device);
    const Status result = act(device_);
    if (!save)
        return result;
    if (changes && result == status::Success)
        ++saved.changes;
    saved.device = device_.state();

    const std::string newPath =
        statePath_.substr(0, statePath_.size() - std::strlen(StateSuffix)) + NewStateSuffix;
    OwnFile out = openOwnFile(newPath, O_WRONLY | O_CREAT | O_TRUNC);
    if (!out.fd || !writeAll(out.fd.get(), encodeSimulator(saved))) {
        say("sim:" + name_ + ": cannot write its state: " +
            (out.error.empty() ? newPath + ": " + std::strerror(errno) : out.error));
        return status::IoDeviceError;
    }
    // No fsync: the state is a simulation's, and a rename is enough to
    // leave no torn file behind a killed process; the runtime folder does
    // not outlive the machine's power anyway.
    out.fd = FileDescriptor();
    if (::rename(newPath.c_str(), statePath_.c_str()) != 0) {
        say("sim:" + name_ + ": cannot replace " + statePath_ + ": " + std::strerror(errno));
        return status::IoDeviceError;
    }
    return result;
}

Status SharedSimulator::write(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                              std::span<const std::uint8_t> data) {
    return call(true,
                [&](SimulatedDevice& device) { return device.write(request, value, index, data); });
}

Status SharedSimulator::read(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                             std::span<std::uint8_t> buffer, std::uint32_t& received) {
    received = 0;
    return call(false, [&](SimulatedDevice& device) {
        return device.read(request, value, index, buffer, received);
    });
}

Status SharedSimulator::setBoardRange(std::uint32_t range) {
    return call(true, [&](SimulatedDevice& device) { return device.setBoardRange(range); });
}

} // namespace ridodi
