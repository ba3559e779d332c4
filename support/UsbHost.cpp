// rampgen_usb_host: plugs two emulated ramp generators with the same ids
// behind one hub, the second refusing this user, and runs a program that
// sees them until it ends. For screenshots of the device chooser and for
// trying it without hardware.
//   rampgen_usb_host [--without-root] PROGRAM [ARGUMENTS...]
// The devices sit at 1-4.1 (serial RG0001, answering as the simulated ramp
// generator does) and 1-4.2 (serial RG0002, its node closed to others). Only
// a program that gave up root is refused by the second: --without-root runs
// the program as nobody when this runs as root.
// SIGUSR1 unplugs the first device and SIGUSR2 plugs it back, for a program
// that must live through an unplug; SIGINT and SIGTERM go on to the program.
#include "SimulatedDevice.h"
#include "support/UsbEmulator.h"

#include <grp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

using ridodi_test::UsbEmulator;
using ridodi_test::UsbIdentity;

constexpr uid_t Nobody = 65534;

// The signals this host acts on: blocked, and taken one by one while it waits.
sigset_t HostSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGUSR1, SIGUSR2, SIGINT, SIGTERM})
        sigaddset(&set, signal);
    return set;
}

[[noreturn]] void RunProgram(char** argv, bool withoutRoot) {
    if (withoutRoot && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
        std::perror("rampgen_usb_host: cannot give up root");
        ::_exit(126);
    }
    const sigset_t signals = HostSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    // After the change of user, which clears it: the program ends with this one.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The emulated devices are seen through umockdev's preload library.
    ::setenv("LD_PRELOAD", "libumockdev-preload.so.0", 1);
    ::execvp(argv[0], argv);
    std::fprintf(stderr, "rampgen_usb_host: cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    bool withoutRoot = false;
    if (first < argc && std::strcmp(argv[first], "--without-root") == 0) {
        withoutRoot = true;
        ++first;
    }
    if (first >= argc) {
        std::fprintf(stderr, "Usage: rampgen_usb_host [--without-root] PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    // Before the emulators start their threads, which inherit the mask: a
    // signal for this process must wait for the loop below, not kill a thread.
    const sigset_t signals = HostSignals();
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        ridodi::SimulatedDevice answering;
        UsbEmulator open(UsbIdentity{0x1D50, 0x6018, "RG0001", 1, 2, "4.1"});
        UsbEmulator closed(UsbIdentity{0x1D50, 0x6018, "RG0002", 1, 3, "4.2"});
        open.setHandler(UsbEmulator::answerWith(answering));
        open.plug();
        closed.plug();
        closed.denyAccess();

        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("rampgen_usb_host: fork");
            return 1;
        }
        if (child == 0)
            RunProgram(argv + first, withoutRoot);
        int status = 0;
        while (::waitpid(child, &status, WNOHANG) == 0) {
            const timespec tick{0, 50'000'000};
            const int signal = ::sigtimedwait(&signals, nullptr, &tick);
            if (signal == SIGUSR1 && open.plugged())
                open.unplug();
            else if (signal == SIGUSR2 && !open.plugged())
                open.plug();
            else if (signal == SIGINT || signal == SIGTERM)
                ::kill(child, signal);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rampgen_usb_host: %s\n", error.what());
        return 1;
    }
}
