// Many calls through libridodi.so, on the simulated device or on a USB device
// emulated with umockdev that is unplugged and replugged every 1,000 calls.
// After a warm-up it notes the resident memory, the heap in use and the open
// file descriptors; at the end they must be where they were.
//
// Usage: ridodi_soak sim|usb [calls]   (default 100000 on sim, 10000 on usb)
#include "protocol/RampProtocol.h"
#include "ridodi.h"
#include "ridodi/SimulatedDevice.h"
#include "support/UsbEmulator.h"

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace std::chrono_literals;

using protocol::RampRequest;
constexpr int CallsPerPlug = 1000;
constexpr auto DefaultRecord = protocol::DefaultRampRecord;

// Growth allowed before it counts as a leak. Resident memory moves by whole
// pages with the allocator's and the kernel's bookkeeping; the heap, counted
// exactly, has room for a stray buffer on one of libusb's threads. A leak of
// a byte per call, or of a hundred bytes per replug, goes past them.
constexpr long RssToleranceKiB = 128;
constexpr long HeapToleranceBytes = 1024;

struct Usage {
    long rssKiB = 0;
    long heapBytes = 0;
    long fds = 0;
};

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

class Soak {
public:
    explicit Soak(bool usb) : usb_(usb) {}

    // One call of a fixed round that touches every command, a refused write
    // and a stalled read; a status other than expected is counted.
    void call(long n) {
        const auto dac = static_cast<std::uint16_t>(n / 8 % 3);
        std::array<std::uint8_t, 22> buffer{};
        std::uint32_t size = buffer.size();
        switch (n % 8) {
        case 0:
            expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0001, dac,
                                      DefaultRecord.size(), DefaultRecord.data()),
                   0, "output ramp");
            break;
        case 1:
            expect(GenericVendorRead(DeviceSelector, RampRequest, 0, dac, &size, buffer.data()), 0,
                   "status read");
            if (size != protocol::StatusBlockSize || buffer[0] != dac || buffer[1] != 1)
                fail("status read: not the running DAC's status block");
            break;
        case 2:
            expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0002, dac, 0, nullptr), 0,
                   "stop");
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

    void expect(std::uint32_t status, std::uint32_t expected, const char* what) {
        if (status != expected)
            fail(std::string(what) + ": status " + std::to_string(status) + ", expected " +
                 std::to_string(expected));
    }

    void fail(const std::string& what) {
        if (++failures_ <= 10)
            std::fprintf(stderr, "soak: call %ld, %s\n", calls_, what.c_str());
    }

    long failures() const { return failures_; }

private:
    bool usb_;
    long calls_ = 0;
    long failures_ = 0;
};

// The emulated device lives in the parent process and the library in a
// child, as umockdev-run would arrange it, so the emulator's own memory does
// not count against the library. They talk over two pipes, a byte at a time:
// the child asks for an unplug ('U') or a plug ('P') and waits for the echo.
class Link {
public:
    Link(int in, int out) : in_(in), out_(out) {}
    bool send(char c) { return write(out_, &c, 1) == 1; }
    bool receive(char& c) { return read(in_, &c, 1) == 1; }
    bool ask(char c) {
        char answer = 0;
        return send(c) && receive(answer) && answer == c;
    }

private:
    int in_;
    int out_;
};

// Unplugged, a call finds no device; replugged, calls work again once
// libusb has seen the device come back.
bool replug(Soak& soak, Link& link) {
    if (!link.ask('U')) {
        soak.fail("the emulator did not unplug the device");
        return false;
    }
    soak.expect(GenericVendorWrite(DeviceSelector, RampRequest, 0x0002, 0x00FF, 0, nullptr), 1167,
                "write while unplugged");
    if (!link.ask('P')) {
        soak.fail("the emulator did not plug the device");
        return false;
    }
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms))
        if (GenericVendorWrite(DeviceSelector, RampRequest, 0x0002, 0x00FF, 0, nullptr) == 0)
            return true;
    soak.fail("the replugged device never answered");
    return false;
}

// The parent: plugs the emulated ramp generator, starts the child and
// unplugs and plugs as it asks. Returns the child's exit status.
int emulateFor(const char* self, long total) {
    ridodi::SimulatedDevice device;
    ridodi_test::UsbEmulator emulator; // sets UMOCKDEV_DIR, which the child inherits
    emulator.setHandler(ridodi_test::UsbEmulator::answerWith(device));
    emulator.plug();

    int toChild[2];
    int toParent[2];
    if (pipe(toChild) != 0 || pipe(toParent) != 0) {
        std::perror("soak: pipe");
        return 1;
    }
    fcntl(toChild[1], F_SETFD, FD_CLOEXEC);
    fcntl(toParent[0], F_SETFD, FD_CLOEXEC);
    const std::string calls = std::to_string(total);
    const std::string in = std::to_string(toChild[0]);
    const std::string out = std::to_string(toParent[1]);
    char* args[] = {const_cast<char*>(self),          const_cast<char*>("usb-client"),
                    const_cast<char*>(calls.c_str()), const_cast<char*>(in.c_str()),
                    const_cast<char*>(out.c_str()),   nullptr};
    pid_t child = 0;
    if (const int error = posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, args, environ);
        error != 0) {
        std::fprintf(stderr, "soak: cannot start the child: %s\n", std::strerror(error));
        return 1;
    }
    close(toChild[0]);
    close(toParent[1]);

    Link link(toParent[0], toChild[1]);
    for (char c = 0; link.receive(c);) {
        if (c == 'U') {
            emulator.clearTransfers();
            emulator.unplug();
        } else if (c == 'P') {
            emulator.plug();
        }
        link.send(c);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

void report(const char* what, long before, long after, const char* unit) {
    std::printf("  %-5s %10ld -> %10ld %s (%+ld)\n", what, before, after, unit, after - before);
}

// mallinfo2 counts freed chunks parked in glibc's per-thread caches as in
// use, and threads of libusb fill theirs; without those caches the heap figure
// is exact. glibc reads the setting at start-up, hence the restart.
void restartWithoutThreadCaches(char** argv) {
    constexpr std::string_view NoCache = "glibc.malloc.tcache_count=0";
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    if (tunables != nullptr && std::string_view(tunables).find(NoCache) != std::string_view::npos)
        return;
    std::string value(NoCache);
    if (tunables != nullptr && *tunables != '\0')
        value = std::string(tunables) + ":" + value;
    setenv("GLIBC_TUNABLES", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("soak: restart without thread caches"); // measure anyway, less exactly
}

} // namespace

int main(int argc, char** argv) {
    restartWithoutThreadCaches(argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool client = mode == "usb-client" && argc == 5;
    if (!client && (argc > 3 || (mode != "sim" && mode != "usb"))) {
        std::fprintf(stderr, "usage: ridodi_soak sim|usb [calls]\n");
        return 2;
    }
    const bool usb = mode != "sim";
    const long total = argc > 2 ? std::atol(argv[2]) : usb ? 10'000 : 100'000;

    setenv("RIDODI_DEVICE", usb ? "usb:1234:5678" : "sim", 1);
    // Every call also goes through the trace, which formats a line and writes it.
    setenv("RIDODI_TRACE", "/dev/null", 1);
    if (mode == "usb")
        return emulateFor(argv[0], total);

    std::unique_ptr<Link> link;
    if (client)
        link = std::make_unique<Link>(std::atoi(argv[3]), std::atoi(argv[4]));
    Soak soak(usb);
    long replugs = 0;
    long n = 0;
    const auto block = [&] {
        for (int i = 0; i < CallsPerPlug; ++i)
            soak.call(n++);
        if (link && replug(soak, *link))
            ++replugs;
    };

    // Warm-up: the device opened (and on USB replugged once), every path taken,
    // and the measuring itself done once.
    block();
    measure();
    const Usage before = measure();
    const auto start = std::chrono::steady_clock::now();
    n = 0;
    replugs = 0;
    while (n < total)
        block();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    const Usage after = measure();

    const char* name = usb ? "usb" : "sim";
    std::printf("soak %s: %ld calls in %.2f s, %ld unplugs and replugs, %ld unexpected results\n",
                name, n, took.count(), replugs, soak.failures());
    report("rss", before.rssKiB, after.rssKiB, "KiB");
    report("heap", before.heapBytes, after.heapBytes, "B  ");
    report("fds", before.fds, after.fds, "   ");

    const bool grew = after.rssKiB - before.rssKiB > RssToleranceKiB ||
                      after.heapBytes - before.heapBytes > HeapToleranceBytes ||
                      after.fds > before.fds;
    if (grew)
        std::printf("soak %s: FAILED, usage grew (tolerance %ld KiB resident, %ld B heap, 0 fds)\n",
                    name, RssToleranceKiB, HeapToleranceBytes);
    else if (soak.failures() > 0)
        std::printf("soak %s: FAILED, unexpected results\n", name);
    else
        std::printf("soak %s: ok\n", name);
    return grew || soak.failures() > 0 ? 1 : 0;
}
