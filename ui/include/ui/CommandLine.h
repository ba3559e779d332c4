#pragma once

#include <optional>
#include <string>
#include <variant>

namespace ui {

// The program's options.
struct CommandLine {
    std::optional<std::string> device; // --device, in RIDODI_DEVICE's syntax, well formed
    bool chooseDevice = false;         // --choose-device
    bool preview = false;              // --preview
};

// The program ends before its window with this status: 0 after --help or
// --version, 2 after a usage error (with the usage on standard error).
struct EarlyExit {
    int status = 0;
};

// Reads the arguments before the application object exists, so that help,
// version and usage errors need no display. Qt's own options (-platform,
// -style, ...) are let through for the application object to take.
std::variant<CommandLine, EarlyExit> ParseCommandLine(int argc, char** argv);

} // namespace ui
