#pragma once

#include "rampctl/Commands.h"
#include "rampctl/Serve.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace rampctl {

// The options before the command.
struct GlobalOptions {
    std::optional<std::string> device;    // RIDODI_DEVICE
    std::optional<std::string> timeoutMs; // RIDODI_TIMEOUT_MS
    std::optional<std::string> trace;     // RIDODI_TRACE
    bool traceTime = false;               // RIDODI_TRACE_TIME=1
    std::optional<std::string> script;    // -f FILE, "-" for standard input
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

// The lines of a script: a command and its arguments each, without the
// program's options. Set up once for a whole script: setting up the parser
// costs far more than parsing a line. Parse throws UsageError.
class ScriptLineParser {
public:
    ScriptLineParser();
    ~ScriptLineParser();
    ScriptLineParser(const ScriptLineParser&) = delete;
    ScriptLineParser& operator=(const ScriptLineParser&) = delete;

    CommandWords Parse(const std::string& line);

private:
    struct Parser;
    std::unique_ptr<Parser> parser_;
};

// One line on its own.
CommandWords ParseScriptLine(const std::string& line);

} // namespace rampctl
