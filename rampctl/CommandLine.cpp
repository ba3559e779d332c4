#include "rampctl/CommandLine.h"

#include "device/DeviceSetting.h"
#include "protocol/RampProtocol.h"
#include "rampctl/Json.h"
#include "ridodi.h"

#include "HelpFormatter.h"
#include "Platform.h"
#include "ScriptWords.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>

#ifndef RAMPCTL_VERSION
#define RAMPCTL_VERSION "unknown"
#endif

namespace rampctl {

namespace {

constexpr const char* Description =
    "Send the ramp generator the requests the rampgen window sends, through the\n"
    "same command layer, and print what the window would show.\n"
    "\n"
    "Numbers are decimal, or hexadecimal after $ or 0x, as in the window's ramp and\n"
    "tick fields: 22, $16 and 0x16 are the same. The window's \"hex\" fields (read\n"
    "length, value, index, byte lists) are hexadecimal without a prefix, so the\n"
    "window's read length \"16\" is --length 22 here. BYTES are such hexadecimal\n"
    "bytes without a prefix, separated by blanks or commas: 01 A0 ff or 01,a0,FF.\n";

// The rest (scripts, JSON, the environment, examples) is the man page's,
// written in rampctl/rampctl.h2m.
constexpr const char* Footer =
    "Exit status: 0 when every request was accepted, 1 when the device refused one,\n"
    "2 for a usage or conversion error, and then nothing is sent. --help-all lists\n"
    "every command's options; man rampctl tells of scripts (-f), --json, the\n"
    "environment, and gives examples.\n";

constexpr const char* CommandFooter =
    "Numbers are decimal, or hexadecimal after $ or 0x. BYTES are hexadecimal\n"
    "without a prefix. rampctl --help tells more.";

// A device option is checked by the library's own parser of the variable it
// sets, so that a malformed one is a usage error and nothing is sent.
template <typename Checked> CLI::Validator LibraryRule(Checked (*check)(const std::string&)) {
    return CLI::Validator(
        [check](std::string& text) {
            const Checked checked = check(text);
            return checked.valid ? std::string() : checked.error;
        },
        "");
}

// "--index=" with nothing after the sign would take the next word as its
// value (a byte of the payload, say): an empty value is a usage error, as
// "--index ''" already is.
void RefuseEmptyValues(const std::vector<std::string>& words) {
    for (const std::string& word : words) {
        if (word.size() > 3 && word.starts_with("--") && word.back() == '=' &&
            word.find('=') == word.size() - 1)
            throw CLI::ValidationError(word.substr(0, word.size() - 1),
                                       "an empty value; give one, or leave the option out");
    }
}

// The trace is checked when it is named, as the device and the timeout are:
// a trace that cannot be written would otherwise leave the calls untraced.
CLI::Validator TraceRule() {
    return CLI::Validator(
        [](std::string& path) -> std::string {
            if (path == "-")
                return {};
            const int error = platform::CheckAppendable(path);
            // A FIFO nobody reads yet is the library's to judge.
            if (error == 0 || error == ENXIO)
                return {};
            return "cannot append to '" + path + "': " + std::strerror(error);
        },
        "");
}

// The program's options, before or after the command. One table serves the
// parser and CommandNamed's look ahead, so neither can miss an option.
struct GlobalOptionDefinition {
    const char* name;
    const char* help;
    // A value option: its value's name in the help, where it goes, and its check.
    const char* valueName = nullptr;
    std::optional<std::string> GlobalOptions::*text = nullptr;
    CLI::Validator (*rule)() = nullptr;
    // Else a flag.
    bool GlobalOptions::*flag = nullptr;
};

const GlobalOptionDefinition GlobalOptionTable[] = {
    {"--device", "the device: " RIDODI_DEVICE_SETTING_FORMS, "SPEC", &GlobalOptions::device,
     [] { return LibraryRule(&device::CheckDeviceSetting); }},
    {"--timeout", "timeout of one transfer, 1 to 600000 ms (default 1000)", "MS",
     &GlobalOptions::timeoutMs, [] { return LibraryRule(&device::CheckTimeout); }},
    {"--trace", "append one line per library call to FILE, - for standard error", "FILE",
     &GlobalOptions::trace, TraceRule},
    {"--trace-time", "begin each trace line with the seconds since it opened", nullptr, nullptr,
     nullptr, &GlobalOptions::traceTime},
    {"--json", "print one JSON object per command, on one line", nullptr, nullptr, nullptr,
     &GlobalOptions::json},
    {"-f", "run the commands of FILE, one a line; - for standard input", "FILE",
     &GlobalOptions::script},
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& options) {
    for (const GlobalOptionDefinition& definition : GlobalOptionTable) {
        if (definition.flag != nullptr) {
            app.add_flag(definition.name, options.*definition.flag, definition.help);
            continue;
        }
        CLI::Option* option = app.add_option_function<std::string>(
                                     definition.name,
                                     [&options, text = definition.text](const std::string& value) {
                                         options.*text = value;
                                     },
                                     definition.help)
                                  ->type_name(definition.valueName);
        if (definition.rule != nullptr)
            option->check(definition.rule());
    }
}

// Options and positionals (a name without dashes) are kept as typed; the window's conversions come
// later.
CLI::Option* Text(CLI::App* command, const std::string& name, std::optional<std::string>& field,
                  const std::string& help, const std::string& type = "N") {
    return command
        ->add_option_function<std::string>(
            name, [&field](const std::string& text) { field = text; }, help)
        ->type_name(type);
}

const char* const DacHelp = "0, 1, 2 or all";
const char* const IdsHelp = "VVVV:PPPP, hexadecimal vendor and product ids";

// The ranges and defaults the help tells, from the protocol's own constants.
constexpr std::uint32_t Max16 = std::numeric_limits<std::uint16_t>::max();
constexpr std::uint32_t MaxRampDown =
    std::numeric_limits<decltype(protocol::RampFields::rampDown)>::max();

std::string Within(std::uint32_t low, std::uint32_t high) {
    return std::to_string(low) + " to " + std::to_string(high);
}

// "what, 0 to max (default n)"
std::string FieldHelp(const std::string& what, std::uint32_t max, std::uint32_t byDefault) {
    return what + ", " + Within(0, max) + " (default " + std::to_string(byDefault) + ")";
}

// The commands and their arguments, for the program's arguments and for the
// lines of a script alike.
struct CommandDefinition {
    const char* name;
    std::string help;
    void (*arguments)(CLI::App* command, CommandWords& words);
};

const CommandDefinition Commands[] = {
    {"read", "Read status bytes (Read Configuration); prints them in hex",
     [](CLI::App* read, CommandWords& words) {
         Text(read, "--index", words.index, FieldHelp("index: the DAC", Max16, 0));
         Text(read, "--value", words.value, FieldHelp("value", Max16, 0));
         Text(read, "--length", words.length,
              FieldHelp("bytes to ask for", Max16, protocol::DefaultReadLength));
     }},
    {"write", "Write bytes to request C6 (WriteButton); no BYTES sends none",
     [](CLI::App* write, CommandWords& words) {
         Text(write, "--index", words.index, FieldHelp("index: the DAC", Max16, 0));
         Text(write, "--value", words.value, FieldHelp("value", Max16, 0));
         write->add_option("BYTES", words.bytes, "hexadecimal bytes, joined with blanks")
             ->type_name("");
     }},
    {"ramp", "Load a ramp record into a DAC and start it (Output ramp now)",
     [](CLI::App* ramp, CommandWords& words) {
         constexpr protocol::RampFields fields = protocol::DefaultRamp;
         Text(ramp, "--dac", words.dac, FieldHelp("the DAC, sent as the index", Max16, 0));
         Text(ramp, "--bias", words.bias, FieldHelp("bias", Max16, fields.bias));
         Text(ramp, "--amplitude", words.amplitude,
              FieldHelp("amplitude", Max16, fields.amplitude));
         Text(ramp, "--up", words.rampUp, FieldHelp("ramp-up ticks", Max16, fields.rampUp));
         Text(ramp, "--hold", words.hold, FieldHelp("hold ticks", Max16, fields.hold));
         Text(ramp, "--down", words.rampDown,
              FieldHelp("ramp-down ticks", MaxRampDown, fields.rampDown));
         ramp->add_flag("--load-only", words.loadOnly,
                        "only load the record, do not start (Load Ramp Data Only)");
         CLI::Option* dryRun = ramp->add_flag(
             "--dry-run", words.dryRun, "send nothing; print the record and the ramp's timing");
         Text(ramp, "--tick", words.tickHz,
              "with --dry-run: the tick rate in Hz for the timing (default " +
                  std::to_string(protocol::DefaultTickHz) + ")",
              "HZ")
             ->needs(dryRun);
         Text(ramp, "--plot", words.plot, "with --dry-run: write one period as an SVG picture",
              "FILE")
             ->needs(dryRun);
         ramp->add_flag("--samples", words.samples,
                        "with --dry-run: print one period as CSV, seconds,value a tick")
             ->needs(dryRun);
     }},
    {"start", "Start a DAC (start DAC n), or all of them (start ALL DAC)",
     [](CLI::App* start, CommandWords& words) {
         Text(start, "DAC", words.target, DacHelp, "")->required();
     }},
    {"stop", "Stop a DAC (stop DAC n), or all of them: three stops",
     [](CLI::App* stop, CommandWords& words) {
         Text(stop, "DAC", words.target, DacHelp, "")->required();
     }},
    {"tick",
     "Set the global tick rate (Init Global Tick), " +
         Within(protocol::MinTickHz, protocol::MaxTickHz) + " Hz",
     [](CLI::App* tick, CommandWords& words) {
         Text(tick, "HZ", words.target, "the rate in Hz", "")->required();
     }},
    {"range", "Set the board's DAC output range (DACSetBoardRange)",
     [](CLI::App* range, CommandWords& words) {
         Text(range, "CODE", words.target, "the range code", "")->required();
     }},
    {"list", "List the USB devices but hubs, and the simulated ones",
     [](CLI::App* list, CommandWords& words) {
         Text(list, "IDS", words.target, IdsHelp, "");
         list->add_flag("--all", words.all, "list hubs too");
     }},
    {"udev-rule", "Print the udev rule line that lets the seat's user open these devices",
     [](CLI::App* rule, CommandWords& words) {
         Text(rule, "IDS", words.target, IdsHelp, "")->required();
         rule->add_flag("--install", words.install,
                        "as root: write the rule to /etc/udev/rules.d, reload udev's rules and "
                        "trigger devices with these ids");
     }},
};

// Sets up the commands, or only the one named `only`.
void AddCommands(CLI::App& app, CommandWords& words, std::string_view only = {}) {
    for (const CommandDefinition& definition : Commands) {
        if (!only.empty() && only != definition.name)
            continue;
        CLI::App* command = app.add_subcommand(definition.name, definition.help);
        command->footer(CommandFooter);
        command->group("Commands");
        // The program's options may follow the command, as in most tools.
        command->fallthrough();
        command->callback([&words, name = definition.name] { words.name = name; });
        definition.arguments(command, words);
    }
}

// Setting up every command is most of the parser's cost, and a shell loop
// calls rampctl thousands of times: when the arguments plainly name a
// command, only that one is set up. Anything unusual before the command
// (help, the version, an unknown option) sets up all of them, so that help
// and errors read as always.
std::string_view CommandNamed(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const GlobalOptionDefinition* option = nullptr;
        for (const GlobalOptionDefinition& definition : GlobalOptionTable) {
            const std::string_view name = definition.name;
            // A value may be joined to its option: "--device=sim", "-ffile".
            const std::string joined = std::string(name) + (name.starts_with("--") ? "=" : "");
            if (argument == name ||
                (definition.flag == nullptr && argument.size() > joined.size() &&
                 argument.starts_with(joined)))
                option = &definition;
        }
        if (option != nullptr) {
            if (argument == option->name && option->flag == nullptr)
                ++i; // its value
            continue;
        }
        for (const CommandDefinition& definition : Commands) {
            if (argument == definition.name)
                return definition.name;
        }
        return {};
    }
    return {};
}

} // namespace

std::variant<Invocation, EarlyExit> ParseArguments(int argc, char** argv) {
    Invocation invocation;
    CommandWords words;
    GlobalOptions& options = invocation.options;

    CLI::App app(Description, "rampctl");
    app.formatter(MakeHelpFormatter());
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.set_version_flag("--version", "rampctl " RAMPCTL_VERSION, "Print the version and exit");
    AddGlobalOptions(app, options);
    AddCommands(app, words, CommandNamed(argc, argv));
    ServeWords serve;
    AddServeCommand(app, serve, words.name);
    app.require_subcommand(0, 1);
    // After the commands, which would copy it: each has its own short footer.
    app.footer(Footer);
    app.set_help_all_flag("--help-all", "Print this help with every command's options, and exit");

    try {
        RefuseEmptyValues(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        app.parse(argc, argv);
        if (options.script && !words.name.empty())
            throw CLI::ValidationError("-f runs a script: give no command with it");
        if (!options.script && words.name.empty())
            throw CLI::ValidationError("give a command, or -f FILE");
    } catch (const CLI::ParseError& error) {
        const auto code = app.exit(error, std::cout, std::cerr);
        if (code == static_cast<int>(CLI::ExitCodes::Success))
            return EarlyExit{0};
        // Callbacks may not have run: ask the parser what it saw.
        if (app.get_option("--json")->count() > 0) {
            const auto commands = app.get_subcommands();
            const std::string name = commands.empty() ? "" : commands.front()->get_name();
            std::cout << JsonObject()
                             .text("command", name)
                             .null("status")
                             .text("text", error.what())
                             .str()
                      << std::endl;
        }
        return EarlyExit{2};
    }
    if (words.name == "serve")
        invocation.serve = std::move(serve);
    if (!words.name.empty())
        invocation.command = std::move(words);
    return invocation;
}

// One parser a command, each knowing only its own options: a line names its
// command first, and the parser then has the least to look through.
struct ScriptLineParser::Parser {
    CommandWords words;
    std::vector<std::pair<std::string, std::unique_ptr<CLI::App>>> commands;

    Parser() {
        for (const CommandDefinition& definition : Commands) {
            auto app = std::make_unique<CLI::App>("rampctl script line");
            app->set_help_flag(); // a script line asks for no help: --help is not an option there
            AddCommands(*app, words, definition.name);
            app->require_subcommand(1);
            commands.emplace_back(definition.name, std::move(app));
        }
    }

    CLI::App* find(const std::string& name) {
        for (auto& [command, app] : commands)
            if (command == name)
                return app.get();
        return nullptr;
    }
};

ScriptLineParser::ScriptLineParser() : parser_(std::make_unique<Parser>()) {}
ScriptLineParser::~ScriptLineParser() = default;

CommandWords ScriptLineParser::Parse(const std::string& line) {
    Parser& p = *parser_;
    p.words = {};
    std::vector<std::string> words = ScriptWords(line);
    CLI::App* app = words.empty() ? nullptr : p.find(words.front());
    // A line that names no command gets the message the command line would give.
    if (app == nullptr)
        throw UsageError("The following argument was not expected: " +
                         (words.empty() ? std::string() : words.front()));
    try {
        RefuseEmptyValues(words);
        // The parser takes its words from the back.
        std::reverse(words.begin(), words.end());
        app->parse(words);
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    return std::move(p.words);
}

CommandWords ParseScriptLine(const std::string& line) {
    return ScriptLineParser().Parse(line);
}

} // namespace rampctl
