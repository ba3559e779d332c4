#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ridodi {

// The system's side of a trace target: opened for appending without ever
// waiting for a reader, written, closed.
struct TraceFile {
    int fd = -1;
    int kind = 0; // what writing needs to know of the target, by platform
};

// "-" is standard error. When the target cannot be opened, fd is -1 and
// `error` the message to say.
TraceFile openTraceFile(const std::string& target, std::string& error);
// The bytes the target took before it refused the rest; `error` says why.
std::size_t writeTraceFile(const TraceFile& file, std::string_view bytes, std::string& error);
void closeTraceFile(const TraceFile& file);
// For the count of lost lines told as the process exits.
void writeStandardError(std::string_view text);
long currentProcess();

} // namespace ridodi
