// udev-rule: the rule for a pair of ids printed, or with --install written
// where the administrator's rules live, loaded, and applied to those devices only.
#include "device/UsbDevices.h"
#include "rampctl/Execute.h"
#include "rampctl/WholeFile.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rampctl {

namespace {

// Tests point these at a temporary folder and a stand-in for udevadm; a
// packaged build has no such hooks, so root's environment chooses neither.
std::string TestHook([[maybe_unused]] const char* variable, const char* otherwise) {
#ifdef RAMPCTL_TEST_HOOKS
    const char* hooked = std::getenv(variable);
    if (hooked != nullptr && *hooked != '\0')
        return hooked;
#endif
    return otherwise;
}

std::string RulesFolder() {
    return TestHook("RAMPCTL_UDEV_RULES_DIR", "/etc/udev/rules.d");
}

std::string Udevadm() {
    return TestHook("RAMPCTL_UDEVADM", "udevadm");
}

// A word as a POSIX shell reads it back: in single quotes unless it needs none.
std::string ShellQuoted(const std::string& word) {
    const bool plain =
        !word.empty() && word.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "abcdefghijklmnopqrstuvwxyz"
                                                "0123456789_@%+=:,./-") == std::string::npos;
    if (plain)
        return word;
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string Hex4(std::uint16_t id) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04x", id);
    return text.data();
}

// The command as the user typed it, so that the line to copy works from
// where they are: a path when they gave one, else the name PATH finds.
std::string ThisProgram() {
    const std::string invoked = program_invocation_name;
    return invoked.find('/') == std::string::npos ? "rampctl" : invoked;
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Runs the program with these arguments, no shell between: the ids are
// checked, but no word of them is ever parsed again. Empty on success.
std::string RunProgram(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::string line;
    for (const std::string& argument : arguments)
        line += (line.empty() ? "" : " ") + argument;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return SystemError("cannot run " + line);
    if (child == 0) {
        ::execvp(argv[0], argv.data());
        std::fprintf(stderr, "rampctl: cannot run %s: %s\n", argv[0], std::strerror(errno));
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return SystemError("cannot wait for " + line);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (WIFEXITED(status))
        return "'" + line + "' failed with exit status " + std::to_string(WEXITSTATUS(status));
    return "'" + line + "' was ended by signal " + std::to_string(WTERMSIG(status));
}

} // namespace

Outcome InstallUdevRule(const UsbIds& ids) {
    Outcome outcome;
    const std::string vendor = Hex4(ids.vendor);
    const std::string product = Hex4(ids.product);
    const std::string idsText = vendor + ":" + product;
    if (::geteuid() != 0) {
        outcome.failure = "installing a udev rule needs root; run:\n  sudo " +
                          ShellQuoted(ThisProgram()) + " udev-rule --install " + idsText;
        return outcome;
    }
    const std::string folder = RulesFolder();
    const std::string path = folder + "/70-ridodi-" + vendor + "-" + product + ".rules";
    const std::string rule = "# Lets the user at the seat open USB devices " + idsText +
                             " (rampctl udev-rule --install).\n" +
                             device::UdevRuleLine(ids.vendor, ids.product) + "\n";
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        outcome.failure = SystemError("cannot make " + folder);
        return outcome;
    }
    // udev's rules are world-readable, whatever the umask.
    if (std::string failure = WriteWholeFile(path, rule, 0644); !failure.empty()) {
        outcome.failure = failure;
        return outcome;
    }
    const std::string udevadm = Udevadm();
    const std::vector<std::vector<std::string>> commands = {
        {udevadm, "control", "--reload-rules"},
        {udevadm, "trigger", "--action=change", "--subsystem-match=usb",
         "--attr-match=idVendor=" + vendor, "--attr-match=idProduct=" + product},
    };
    for (const auto& command : commands) {
        if (std::string failure = RunProgram(command); !failure.empty()) {
            outcome.failure = "wrote " + path + ", but " + failure;
            return outcome;
        }
    }
    outcome.output = "wrote " + path + "; udev's rules reloaded and devices " + idsText +
                     " triggered: they may be opened now";
    outcome.details.text("file", path);
    return outcome;
}

Outcome UdevRule(const PrintUdevRule& rule) {
    if (rule.install)
        return InstallUdevRule(rule.ids);
    Outcome outcome;
    outcome.output = device::UdevRuleLine(rule.ids.vendor, rule.ids.product);
    outcome.details.text("rule", *outcome.output)
        .text("advice", device::UdevAdvice(rule.ids.vendor, rule.ids.product));
    return outcome;
}

} // namespace rampctl
