// rampgen_usb_host: plugs two emulated ramp generators with the same ids
// behind one hub, the second refusing this user, and runs a program that
// sees them until it ends. For screenshots of the device chooser, for
// trying it without hardware, and for tests of programs that drive devices.
//   rampgen_usb_host [--without-root] [--both-open] [--answer-delay MS]
//                    PROGRAM [ARGUMENTS...]
// The devices sit at 1-4.1 (serial RG0001, answering as the simulated ramp
// generator does) and 1-4.2 (serial RG0002, its node closed to others). Only
// a program that gave up root is refused by the second: --without-root runs
// the program as nobody when this runs as root.
// --both-open: RG0002 is open to everyone and answers too, as a simulated
// ramp generator of its own, so each device keeps its own state.
// --answer-delay MS: every vendor request is answered MS milliseconds late,
// as from a slow device.
// The program's parent is this host: SIGUSR1 to it unplugs RG0001, SIGUSR2
// plugs it back in; SIGINT and SIGTERM go on to the program.
#include "SimulatedDevice.h"
#include "support/UsbEmulator.h"

#include <grp.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

namespace {

using ridodi_test::ControlHandler;
using ridodi_test::ControlReply;
using ridodi_test::ControlSetup;
using ridodi_test::UsbEmulator;
using ridodi_test::UsbIdentity;

constexpr uid_t Nobody = 65534;

constexpr const char* Usage = "Usage: rampgen_usb_host [--without-root] [--both-open] "
                              "[--answer-delay MS] PROGRAM [ARGUMENTS...]\n";

constexpr const char* Help =
    "Runs PROGRAM beside two emulated ramp generators, 1d50:6018 behind one hub:\n"
    "usb:1d50:6018@1-4.1 (serial RG0001) answers as the simulated device does;\n"
    "usb:1d50:6018@1-4.2 (serial RG0002) is closed to a user other than root.\n"
    "\n"
    "  --without-root     run PROGRAM as nobody when this runs as root\n"
    "  --both-open        RG0002 is open to everyone and answers too\n"
    "  --answer-delay MS  answer every request MS milliseconds late\n"
    "  -h, --help         print this help and exit\n"
    "\n"
    "SIGUSR1 to this host unplugs RG0001, SIGUSR2 plugs it back in. The exit\n"
    "status is PROGRAM's; 2 for a usage error.\n";

struct Options {
    bool withoutRoot = false;
    bool bothOpen = false;
    bool help = false;
    std::chrono::milliseconds answerDelay{0};
    int program = 0;               // the index of PROGRAM in argv; 0 when it is missing
    const char* unknown = nullptr; // an option this host does not know
};

// Options come before PROGRAM; the first word that is not one of them is
// PROGRAM, and everything after it is PROGRAM's own.
Options ParseOptions(int argc, char** argv) {
    Options options;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--without-root") == 0) {
            options.withoutRoot = true;
        } else if (std::strcmp(argv[i], "--both-open") == 0) {
            options.bothOpen = true;
        } else if (std::strcmp(argv[i], "--answer-delay") == 0 && i + 1 < argc) {
            options.answerDelay = std::chrono::milliseconds(std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            options.help = true;
            return options;
        } else {
            options.unknown = argv[i];
            return options;
        }
    }
    options.program = i < argc ? i : 0;
    return options;
}

// The simulated ramp generator's answers, `delay` late.
ControlHandler Answering(ridodi::SimulatedDevice& device, std::chrono::milliseconds delay) {
    return [answer = UsbEmulator::answerWith(device), delay](const ControlSetup& setup,
                                                             std::span<const std::uint8_t> out) {
        ControlReply reply = answer(setup, out);
        reply.delay = delay;
        return reply;
    };
}

// The signals the host waits for instead of taking them as they come: the
// plugging requests and the program's end.
sigset_t HostSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGUSR1);
    sigaddset(&signals, SIGUSR2);
    sigaddset(&signals, SIGCHLD);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

[[noreturn]] void RunProgram(char** argv, bool withoutRoot) {
    // The program starts with the signal mask a program expects.
    const sigset_t signals = HostSignals();
    ::sigprocmask(SIG_UNBLOCK, &signals, nullptr);
    if (withoutRoot && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
        std::perror("rampgen_usb_host: cannot give up root");
        ::_exit(126);
    }
    // After the change of user, which clears it: the program ends with this one.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The emulated devices are seen through umockdev's preload library,
    // after any the caller preloads (a sanitizer's runtime must come first).
    std::string preload = "libumockdev-preload.so.0";
    if (const char* given = std::getenv("LD_PRELOAD"); given != nullptr && *given != '\0')
        preload = std::string(given) + ":" + preload;
    ::setenv("LD_PRELOAD", preload.c_str(), 1);
    ::execvp(argv[0], argv);
    std::fprintf(stderr, "rampgen_usb_host: cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

// Unplugs or plugs back `device` on request until the program ends; returns
// its exit status.
int ServeUntilExit(pid_t child, UsbEmulator& device) {
    const sigset_t signals = HostSignals();
    for (;;) {
        const int signal = ::sigwaitinfo(&signals, nullptr);
        if (signal == SIGUSR1 && device.plugged())
            device.unplug();
        else if (signal == SIGUSR2 && !device.plugged())
            device.plug();
        else if (signal == SIGINT || signal == SIGTERM)
            ::kill(child, signal);
        int status = 0;
        if (signal == SIGCHLD && ::waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    if (options.help) {
        std::printf("%s\n%s", Usage, Help);
        return 0;
    }
    if (options.unknown != nullptr || options.program == 0) {
        if (options.unknown != nullptr)
            std::fprintf(stderr, "rampgen_usb_host: unknown option '%s'\n", options.unknown);
        std::fprintf(stderr, "%sTry 'rampgen_usb_host --help' for more.\n", Usage);
        return 2;
    }
    // Blocked before the emulators start their threads, which inherit the
    // mask: only sigwaitinfo below takes these signals.
    const sigset_t signals = HostSignals();
    ::sigprocmask(SIG_BLOCK, &signals, nullptr);
    try {
        ridodi::SimulatedDevice answering;
        ridodi::SimulatedDevice secondAnswering;
        UsbEmulator open(UsbIdentity{0x1D50, 0x6018, "RG0001", 1, 2, "4.1"});
        UsbEmulator second(UsbIdentity{0x1D50, 0x6018, "RG0002", 1, 3, "4.2"});
        open.setHandler(Answering(answering, options.answerDelay));
        if (options.bothOpen)
            second.setHandler(Answering(secondAnswering, options.answerDelay));
        open.plug();
        second.plug();
        if (!options.bothOpen)
            second.denyAccess();

        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("rampgen_usb_host: fork");
            return 1;
        }
        if (child == 0)
            RunProgram(argv + options.program, options.withoutRoot);
        return ServeUntilExit(child, open);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rampgen_usb_host: %s\n", error.what());
        return 1;
    }
}
