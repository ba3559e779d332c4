#pragma once

#include <cstdio>
#include <string>

namespace rampctl {

// Writes `text` and a line break to `stream` whole (a NUL in it included)
// and flushes it, so a script's lines reach a pipe as they run.
void PrintLine(std::FILE* stream, const std::string& text);

// The program's exit status once its output is out: output that could not
// be written (a full disk, a closed pipe) is a failure, said on standard
// error, and never an exit status of 0.
int FinishOutput(int status);

} // namespace rampctl
