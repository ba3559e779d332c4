#pragma once

// What the two soak runs of libridodi.so share: a fixed round of calls, the
// process's usage, and the verdict.

#include <cstdint>
#include <string>

namespace soak {

// One call of a fixed round of eight that touches every command, a refused
// write and a stalled read; a status other than expected is counted.
class Round {
public:
    explicit Round(bool usb) : usb_(usb) {}
    void call(long n);
    void expect(std::uint32_t status, std::uint32_t expected, const char* what);
    void fail(const std::string& what);
    long failures() const { return failures_; }

private:
    bool usb_;
    long calls_ = 0;
    long failures_ = 0;
};

struct Usage {
    long rssKiB = 0;
    long heapBytes = 0;
    long fds = 0;
};

// The warm-up is done: the device opened, every path taken. Measures twice,
// so the measuring's own first allocations are behind it, and returns the second.
Usage measureAfterWarmUp();
Usage measure();

struct Run {
    const char* name;
    long calls;
    double seconds;
    long replugs;
    Usage before;
    Usage after;
    long failures;
};

// Prints the run and returns the exit status: 1 when resident memory, heap in
// use or open descriptors grew, or a call answered other than expected.
int verdict(const Run& run);

} // namespace soak
