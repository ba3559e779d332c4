#pragma once

#include "rampctl/Commands.h"
#include "rampctl/Serve.h"

#include <optional>
#include <string>
#include <variant>

namespace rampctl {

// The options before the command.
struct GlobalOptions {
    std::optional<std::string> device;  // RIDODI_DEVICE
    std::optional<std::string> timeoutMs; // RIDODI_TIMEOUT_MS
    std::optional<std::string> trace;   // RIDODI_TRACE
    std::optional<std::string> script;  // -f FILE, "-" for standard input
    bool json = false;
};

struct Invocation {
    GlobalOptions options;
    std::optional<CommandWords> command; // absent when a script is run
    std::optional<ServeWords> serve;     // rampctl serve
};

// The arguments asked for help or the version, or were wrong: what was to be
// printed has been printed, and the program ends with this status.
struct EarlyExit {
    int status = 0;
};

// Parses the program's arguments. Help and the version go to standard output
// (status 0); a usage error goes to standard error with a pointer to --help,
// and to standard output as a JSON object under --json (status 2).
std::variant<Invocation, EarlyExit> ParseArguments(int argc, char** argv);

// One line of a script: a command and its arguments, without the options
// that come before a command. Throws UsageError.
CommandWords ParseScriptLine(const std::string& line);

} // namespace rampctl
