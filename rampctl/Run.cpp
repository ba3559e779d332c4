#include "rampctl/Run.h"

#include "device/CallBatch.h"
#include "device/StatusText.h"
#include "rampctl/CheckedScript.h"
#include "rampctl/CommandLine.h"
#include "rampctl/Execute.h"
#include "rampctl/Json.h"
#include "rampctl/Output.h"
#include "rampctl/ScriptFile.h"
#include "text/ErrorText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace rampctl {

namespace {

// What the library said while a command ran (a device that is not there, a
// missing udev rule): standard error has it already, and the command's JSON
// object carries it as "reason".
std::string Reasons(const Outcome& outcome, device::DeviceLibrary& library) {
    std::vector<std::string> reasons = library.TakeMessages();
    if (!outcome.reason.empty())
        reasons.insert(reasons.begin(), outcome.reason);
    return device::JoinedMessages(reasons);
}

// Prints results: text on success, messages on standard error, and under
// --json one object per command on standard output. `where` names a script
// line ("FILE:LINE: "), empty for the command line.
struct Reporter {
    bool json = false;
    const std::string* script = nullptr; // the script's name; null for the command line
    std::optional<int> line;

    // "FILE:LINE: " before a script's messages, made only when one is printed.
    std::string Where() const {
        if (script == nullptr)
            return {};
        return *script + ":" + (line ? std::to_string(*line) + ": " : std::string(" "));
    }

    JsonObject Head(const std::string& command) const {
        JsonObject object;
        object.text("command", command);
        if (line)
            object.number("line", *line);
        return object;
    }

    static void Print(std::FILE* stream, const std::string& text) { PrintLine(stream, text); }

    ExitStatus UsageError(const std::string& command, const std::string& message) const {
        Print(stderr, Where() + message);
        if (json)
            Print(stdout, Head(command).null("status").text("text", message).str());
        return UsageFailed;
    }

    ExitStatus Result(const std::string& command, const Outcome& outcome,
                      const std::string& reason) const {
        if (!outcome.failure.empty()) {
            Print(stderr, Where() + outcome.failure);
            if (json)
                Print(stdout, Head(command).null("status").text("text", outcome.failure).str());
            return DeviceFailed;
        }
        if (!outcome.note.empty())
            Print(stderr, Where() + outcome.note);
        const std::string status =
            outcome.status == 0 ? std::string() : device::StatusText(outcome.status);
        if (outcome.status != 0)
            Print(stderr, Where() + status);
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

std::variant<CommandWords, std::string> ParsedLine(ScriptLineParser& parser,
                                                   const std::string& line) {
    try {
        return parser.Parse(line);
    } catch (const std::exception& error) {
        return ErrorBoxText(error);
    }
}

} // namespace

ExitStatus RunCommand(const CommandWords& words, device::DeviceLibrary& library, bool json) {
    const Reporter reporter{json, nullptr, {}};
    auto planned = Planned(words);
    if (const auto* error = std::get_if<std::string>(&planned))
        return reporter.UsageError(words.name, *error);
    const Command& command = std::get<Command>(planned);
    library.TakeMessages(); // what was said before this command is not its reason
    const Outcome outcome = Execute(command, library, json);
    return reporter.Result(command.name, outcome, Reasons(outcome, library));
}

ExitStatus RunScript(const std::string& path, device::DeviceLibrary& library, bool json) {
    const std::string name = path == "-" ? "<stdin>" : path;
    ScriptLineParser parser;
    CheckedScript script;
    // The first line that fails to convert. Reading goes on past it, without
    // converting, since a script that cannot be read whole is told first.
    struct Failure {
        Reporter reporter;
        std::string command;
        std::string message;
    };
    std::optional<Failure> failed;
    const auto readError = ReadScript(path, [&](const ScriptLine& line) {
        if (failed)
            return;
        const Reporter reporter{json, &name, line.number};
        auto parsed = ParsedLine(parser, line.text);
        if (const auto* error = std::get_if<std::string>(&parsed)) {
            failed = Failure{reporter, {}, *error};
            return;
        }
        const CommandWords& words = std::get<CommandWords>(parsed);
        auto planned = Planned(words);
        if (const auto* error = std::get_if<std::string>(&planned)) {
            failed = Failure{reporter, words.name, *error};
            return;
        }
        script.Add(line.number, std::get<Command>(planned), line.text);
    });
    if (readError) {
        if (readError->line == 0)
            return Reporter{json, nullptr, {}}.UsageError(
                "", text::ErrorText("cannot read '" + name + "': " + readError->message));
        const Reporter reporter{json, &name, readError->line};
        return reporter.UsageError("", text::ErrorText(readError->message));
    }
    if (failed)
        return failed->reporter.UsageError(failed->command, failed->message);
    library.TakeMessages();
    CheckedScript::Cursor cursor(script);
    for (CheckedScript::Entry entry; cursor.Next(entry);) {
        const Reporter reporter{json, &name, entry.line};
        if (entry.typed) // checked already: it plans as it did then
            entry.command = PlanCommand(parser.Parse(entry.text));
        const Outcome outcome = Execute(entry.command, library, json);
        if (reporter.Result(entry.command.name, outcome, Reasons(outcome, library)) != AllAccepted)
            return DeviceFailed;
    }
    return AllAccepted;
}

} // namespace rampctl
