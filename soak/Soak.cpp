#include "Soak.h"

#include "protocol/RampProtocol.h"
#include "ridodi.h"

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace soak {

namespace {

using protocol::RampRequest;
constexpr auto DefaultRecord = protocol::DefaultRampRecord;

// Growth allowed before it counts as a leak. Resident memory moves by whole
// pages with the allocator's and the kernel's bookkeeping; the heap, counted
// exactly, has room for a stray buffer on one of libusb's threads. A leak of
// a byte per call, or of a hundred bytes per replug, goes past them.
constexpr long RssToleranceKiB = 128;
constexpr long HeapToleranceBytes = 1024;

void report(const char* what, long before, long after, const char* unit) {
    std::printf("  %-5s %10ld -> %10ld %s (%+ld)\n", what, before, after, unit, after - before);
}

} // namespace

void Round::call(long n) {
    const auto dac = static_cast<std::uint16_t>(n / 8 % 3);
    std::array<std::uint8_t, 22> buffer{};
    std::uint32_t size = buffer.size();
    switch (n % 8) {
    case 0:
        expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0001, dac, DefaultRecord.size(),
                                  DefaultRecord.data()),
               0, "output ramp");
        break;
    case 1:
        expect(GenericVendorRead(DeviceSelector, RampRequest, 0, dac, &size, buffer.data()), 0,
               "status read");
        if (size != protocol::StatusBlockSize || buffer[0] != dac || buffer[1] != 1)
            fail("status read: not the running DAC's status block");
        break;
    case 2:
        expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0002, dac, 0, nullptr), 0, "stop");
        break;
    case 3:
        expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0001, 0x00FF, 0, nullptr), 0,
               "start all");
        break;
    case 4:
        expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x8000, 1600, 0, nullptr), 0,
               "set tick");
        break;
    case 5:
        expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0003, dac, 0, nullptr), 31,
               "unknown value");
        break;
    case 6:
        expect(GenericVendorRead(DeviceSelector, RampRequest, 0, 3, &size, buffer.data()), 31,
               "read of DAC 3");
        break;
    case 7:
        // Over USB the board range is not sent: not supported.
        expect(DACSetBoardRange(DeviceSelector, 0), usb_ ? 50 : 0, "board range");
        break;
    }
    ++calls_;
}

void Round::expect(std::uint32_t status, std::uint32_t expected, const char* what) {
    if (status != expected)
        fail(std::string(what) + ": status " + std::to_string(status) + ", expected " +
             std::to_string(expected));
}

void Round::fail(const std::string& what) {
    if (++failures_ <= 10)
        std::fprintf(stderr, "soak: call %ld, %s\n", calls_, what.c_str());
}

Usage measure() {
    malloc_trim(0); // free pages go back, so RSS shows what is held
    Usage u;
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    u.rssKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
    u.heapBytes = static_cast<long>(mallinfo2().uordblks);
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++u.fds;
    return u;
}

Usage measureAfterWarmUp() {
    // mallinfo2 counts freed chunks parked in glibc's per-thread caches as in
    // use, and libusb's threads fill theirs; without the caches the heap
    // figure is exact. glibc reads the setting at start, so the caller sets it.
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables == nullptr || std::strstr(tunables, "glibc.malloc.tcache_count=0") == nullptr)
        std::fprintf(stderr, "soak: GLIBC_TUNABLES=glibc.malloc.tcache_count=0 is not set (make "
                             "soak sets it); the heap figure counts the thread caches\n");
    measure();
    return measure();
}

int verdict(const Run& run) {
    std::printf("soak %s: %ld calls in %.2f s, %ld unplugs and replugs, %ld unexpected results\n",
                run.name, run.calls, run.seconds, run.replugs, run.failures);
    report("rss", run.before.rssKiB, run.after.rssKiB, "KiB");
    report("heap", run.before.heapBytes, run.after.heapBytes, "B  ");
    report("fds", run.before.fds, run.after.fds, "   ");

    const bool grew = run.after.rssKiB - run.before.rssKiB > RssToleranceKiB ||
                      run.after.heapBytes - run.before.heapBytes > HeapToleranceBytes ||
                      run.after.fds > run.before.fds;
    if (grew)
        std::printf("soak %s: FAILED, usage grew (tolerance %ld KiB resident, %ld B heap, 0 fds)\n",
                    run.name, RssToleranceKiB, HeapToleranceBytes);
    else if (run.failures > 0)
        std::printf("soak %s: FAILED, unexpected results\n", run.name);
    else
        std::printf("soak %s: ok\n", run.name);
    return grew || run.failures > 0 ? 1 : 0;
}

} // namespace soak
