#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace rampctl {

// The longest line a valid command needs: a write of 65,535 bytes typed as
// "xx " each, with its options, is under 200,000 characters.
inline constexpr std::size_t MaxScriptLineLength = 200'000;
// Room for hundreds of such lines; a script is checked whole before it runs.
inline constexpr std::size_t MaxScriptSize = 64u << 20;

struct ScriptLine {
    int number = 0;
    std::string text; // without its line break
};

// Why a script could not be read whole: the message, and the line it names
// (0 for the script as a whole, when the message is only the reason).
struct ScriptReadError {
    std::string message;
    int line = 0;
};

// Reads a script ("-" for standard input) to its end, handing `take` each
// command line as it comes, without blank lines and comments (#); the line
// is valid for the call only, so the script is never held whole. A script
// that cannot be read to its end, a line longer than MaxScriptLineLength, a
// line holding a NUL byte and a script larger than MaxScriptSize are errors;
// reading stops at the first and returns it.
std::optional<ScriptReadError> ReadScript(const std::string& path,
                                          const std::function<void(const ScriptLine&)>& take);

} // namespace rampctl
