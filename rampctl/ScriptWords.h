#pragma once

#include <string>
#include <vector>

namespace rampctl {

// A script line's words: blanks and tabs between them, and a word in double
// or single quotes may hold blanks.
std::vector<std::string> ScriptWords(const std::string& line);

} // namespace rampctl
