#pragma once

// What rampctl asks of the system where Linux and Windows differ; each has
// a file of its own (PlatformPosix.cpp, PlatformWindows.cpp).

#include <cstdio>
#include <string>
#include <vector>

namespace rampctl::platform {

// The program's arguments as UTF-8. Windows hands main() its arguments in
// the ANSI code page, where a character outside it arrives as '?', so they
// are taken from the UTF-16 command line there.
std::vector<std::string> Arguments(int argc, char** argv);

// Standard input and output carry bytes as they are: no CR added before a
// line feed, and no end of input at a Ctrl-Z.
void UseBinaryStandardStreams();

void SetEnvironment(const char* name, const std::string& value);

// A descriptor to read a script from, standard input for "-"; -1 with errno
// set when it cannot be opened. Close with CloseFile unless it is stdin.
int OpenForReading(const std::string& path);
void CloseFile(int fd);

// Opens `path` for appending, creating it for its owner alone, without
// waiting (a FIFO without a reader); 0, or the errno of the failure.
int CheckAppendable(const std::string& path);

#ifdef _WIN32
// A UTF-8 path as the UTF-16 name Windows opens files by.
std::wstring Wide(const std::string& text);
#endif

} // namespace rampctl::platform
