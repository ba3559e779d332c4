// libridodi.so called many times on a USB ramp generator emulated with
// umockdev, unplugged and replugged every 1,000 calls; fails when memory or
// open file descriptors grew after the warm-up.
//
// The emulator lives in this process and the library in a forked child, as
// umockdev-run would arrange it: the emulator's own memory grows by about a
// kilobyte per replug and must not count against the library. The child asks
// for an unplug ('U') or a plug ('P') over a pipe and waits for the echo.
//
// Usage: ridodi_soak_usb [calls]   (default 10000)
#include "SimulatedDevice.h"
#include "Soak.h"
#include "ridodi.h"
#include "support/UsbEmulator.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using namespace std::chrono_literals;
constexpr long CallsPerPlug = 1000;

struct Link {
    int in;
    int out;
    bool send(char c) const { return write(out, &c, 1) == 1; }
    bool receive(char& c) const { return read(in, &c, 1) == 1; }
    bool ask(char c) const {
        char answer = 0;
        return send(c) && receive(answer) && answer == c;
    }
};

// Unplugged, a call finds no device; replugged, calls work again once
// libusb has seen the device come back.
bool replug(const Link& emulator, soak::Round& round) {
    if (!emulator.ask('U')) {
        round.fail("the emulator did not unplug the device");
        return false;
    }
    round.expect(GenericVendorWrite(DeviceSelector, 0xC6, 0x0002, 0x00FF, 0, nullptr), 1167,
                 "write while unplugged");
    if (!emulator.ask('P')) {
        round.fail("the emulator did not plug the device");
        return false;
    }
    for (const auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(10ms))
        if (GenericVendorWrite(DeviceSelector, 0xC6, 0x0002, 0x00FF, 0, nullptr) == 0)
            return true;
    round.fail("the replugged device never answered");
    return false;
}

// The child: the calls, a replug after each 1,000, and the verdict.
int callTheLibrary(long total, const Link& emulator) {
    soak::Round round(true);
    long replugs = 0;
    const auto block = [&](long first) {
        for (long n = first; n < first + CallsPerPlug; ++n)
            round.call(n);
        replugs += replug(emulator, round) ? 1 : 0;
    };
    block(0); // the device opened and replugged once
    const soak::Usage before = soak::measureAfterWarmUp();
    replugs = 0;
    const auto start = std::chrono::steady_clock::now();
    long n = 0;
    for (; n < total; n += CallsPerPlug)
        block(n);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return soak::verdict(
        {"usb", n, took.count(), replugs, before, soak::measure(), round.failures()});
}

// The parent: unplugs and plugs as the child asks, until it is done.
void serveReplugs(ridodi_test::UsbEmulator& emulator, const Link& library) {
    for (char c = 0; library.receive(c);) {
        if (c == 'U') {
            emulator.clearTransfers();
            emulator.unplug();
        } else if (c == 'P') {
            emulator.plug();
        }
        library.send(c);
    }
}

} // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 10'000;
    ridodi::SimulatedDevice device;
    ridodi_test::UsbEmulator emulator; // sets UMOCKDEV_DIR, which the child inherits
    emulator.setHandler(ridodi_test::UsbEmulator::answerWith(device));
    emulator.plug();
    setenv("RIDODI_DEVICE", "usb:1234:5678", 1);
    // Every call also goes through the trace, which formats a line and writes it.
    setenv("RIDODI_TRACE", "/dev/null", 1);

    int toEmulator[2];
    int toLibrary[2];
    if (pipe2(toEmulator, O_CLOEXEC) != 0 || pipe2(toLibrary, O_CLOEXEC) != 0) {
        std::perror("soak: pipe");
        return 1;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("soak: fork");
        return 1;
    }
    if (child == 0) {
        close(toEmulator[0]);
        close(toLibrary[1]);
        const int status = callTheLibrary(total, {toLibrary[0], toEmulator[1]});
        std::fflush(stdout);
        _exit(status); // the emulator's destructor belongs to the parent
    }
    close(toEmulator[1]);
    close(toLibrary[0]);
    serveReplugs(emulator, {toEmulator[0], toLibrary[1]});
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
