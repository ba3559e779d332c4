#include "rampctl/Run.h"

#include "device/StatusText.h"
#include "rampctl/CommandLine.h"
#include "rampctl/Execute.h"
#include "rampctl/Json.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace rampctl {

namespace {

// What the library said while a command ran (a device that is not there, a
// missing udev rule): standard error has it already, and the command's JSON
// object carries it as "reason".
std::string Reasons(device::DeviceLibrary& library) {
    std::string joined;
    for (const std::string& message : library.TakeMessages()) {
        if (!joined.empty())
            joined += "; ";
        joined += message;
    }
    return joined;
}

// Prints results: text on success, messages on standard error, and under
// --json one object per command on standard output. `where` names a script
// line ("FILE:LINE: "), empty for the command line.
struct Reporter {
    bool json = false;
    std::string where;
    std::optional<int> line;

    JsonObject Head(const std::string& command) const {
        JsonObject object;
        object.text("command", command);
        if (line)
            object.number("line", *line);
        return object;
    }

    static void Print(std::FILE* stream, const std::string& text) {
        std::fputs(text.c_str(), stream);
        std::fputc('\n', stream);
        std::fflush(stream); // a script's lines reach a pipe as they run
    }

    ExitStatus UsageError(const std::string& command, const std::string& message) const {
        Print(stderr, where + message);
        if (json)
            Print(stdout, Head(command).null("status").text("text", message).str());
        return UsageFailed;
    }

    ExitStatus Result(const std::string& command, const Outcome& outcome,
                      const std::string& reason) const {
        const std::string status =
            outcome.status == 0 ? std::string() : device::StatusText(outcome.status);
        if (outcome.status != 0)
            Print(stderr, where + status);
        if (json) {
            JsonObject object = Head(command);
            object.number("status", outcome.status).text("text", status);
            if (!reason.empty())
                object.text("reason", reason);
            Print(stdout, object.append(outcome.details).str());
        } else if (outcome.status == 0 && outcome.output) {
            Print(stdout, *outcome.output);
        }
        return outcome.status == 0 ? AllAccepted : DeviceFailed;
    }
};

// Conversion failures are exceptions of the command layer and the text
// conversions; each becomes the error box's text.
std::variant<Command, std::string> Planned(const CommandWords& words) {
    try {
        return PlanCommand(words);
    } catch (const std::exception& error) {
        return ErrorBoxText(error);
    }
}

std::variant<CommandWords, std::string> ParsedLine(const std::string& line) {
    try {
        return ParseScriptLine(line);
    } catch (const std::exception& error) {
        return ErrorBoxText(error);
    }
}

struct ScriptLine {
    int number = 0;
    std::string text;
};

bool Skipped(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

std::optional<std::vector<ScriptLine>> ReadScript(const std::string& path) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path);
        if (!file)
            return std::nullopt;
        in = &file;
    }
    std::vector<ScriptLine> lines;
    std::string text;
    for (int number = 1; std::getline(*in, text); ++number) {
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (!Skipped(text))
            lines.push_back({number, text});
    }
    return lines;
}

} // namespace

ExitStatus RunCommand(const CommandWords& words, device::DeviceLibrary& library, bool json) {
    const Reporter reporter{json, {}, {}};
    auto planned = Planned(words);
    if (const auto* error = std::get_if<std::string>(&planned))
        return reporter.UsageError(words.name, *error);
    const Command& command = std::get<Command>(planned);
    library.TakeMessages(); // what was said before this command is not its reason
    const Outcome outcome = Execute(command, library);
    return reporter.Result(command.name, outcome, Reasons(library));
}

ExitStatus RunScript(const std::string& path, device::DeviceLibrary& library, bool json) {
    const std::string name = path == "-" ? "<stdin>" : path;
    const auto lines = ReadScript(path);
    if (!lines) {
        const Reporter reporter{json, {}, {}};
        return reporter.UsageError("", "cannot read '" + name + "': " + std::strerror(errno));
    }
    std::vector<std::pair<Reporter, Command>> commands;
    for (const ScriptLine& line : *lines) {
        const Reporter reporter{json, name + ":" + std::to_string(line.number) + ": ", line.number};
        auto parsed = ParsedLine(line.text);
        if (const auto* error = std::get_if<std::string>(&parsed))
            return reporter.UsageError("", *error);
        const CommandWords& words = std::get<CommandWords>(parsed);
        auto planned = Planned(words);
        if (const auto* error = std::get_if<std::string>(&planned))
            return reporter.UsageError(words.name, *error);
        commands.emplace_back(reporter, std::move(std::get<Command>(planned)));
    }
    library.TakeMessages();
    for (const auto& [reporter, command] : commands) {
        const Outcome outcome = Execute(command, library);
        if (reporter.Result(command.name, outcome, Reasons(library)) != AllAccepted)
            return DeviceFailed;
    }
    return AllAccepted;
}

} // namespace rampctl
