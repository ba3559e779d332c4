/*
 * Reads a script in chunks of 64 KiB and hands its lines, numbered from 1, to the caller's
 * function. Blank lines and comments are counted but not handed on. The start of a line that spans
 * chunks waits in a buffer that is used again for the next, so a ScriptLine must not be kept by
 * reference after the call. An error ends the reading, but lines before it have been handed on by
 * then.
 */
#include "rampctl/ScriptFile.h"

#include "Platform.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace rampctl {

namespace {

// '#' starts a comment only as the first character after blanks; later in a line it is text.
bool Skipped(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    return first == std::string::npos || line[first] == '#';
}

// The script's descriptor, closed with it; standard input stays open.
class Source {
public:
    explicit Source(const std::string& path)
        : fd_(platform::OpenForReading(path)), owned_(path != "-") {}
    ~Source() {
        if (owned_ && fd_ >= 0)
            platform::CloseFile(fd_);
    }
    // A copy would close the same descriptor a second time.
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
    bool owned_;
};

} // namespace

std::optional<ScriptReadError> ReadScript(const std::string& path,
                                          const std::function<void(const ScriptLine&)>& take) {
    const Source source(path);
    if (source.fd() < 0)
        return ScriptReadError{std::strerror(errno)};
    ScriptLine current{1, {}};
    std::string& line = current.text; // its buffer kept from line to line
    int& number = current.number;
    std::size_t total = 0;
    // Looks for the carriage return in the gathered line, so a CR LF split between two chunks is
    // still recognized.
    const auto finish = [&] {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!Skipped(line))
            take(current);
        line.clear();
        ++number;
    };
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(source.fd(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            // A directory, a closed standard input, a failing disk: a script
            // not read to its end must not count as finished.
            return ScriptReadError{std::strerror(errno)};
        if (got == 0)
            break;
        // A running total, since standard input has no size to ask for beforehand.
        total += static_cast<std::size_t>(got);
        if (total > MaxScriptSize)
            return ScriptReadError{"it is larger than " + std::to_string(MaxScriptSize >> 20) +
                                   " MiB"};
        const char* next = chunk.data();
        const char* const end = chunk.data() + got;
        while (next < end) {
            const char* const lineEnd = static_cast<const char*>(
                std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
            const char* const stop = lineEnd != nullptr ? lineEnd : end;
            // A NUL would end the line early wherever it is read as C text.
            if (std::memchr(next, '\0', static_cast<std::size_t>(stop - next)) != nullptr)
                return ScriptReadError{"the line holds a NUL byte", number};
            // Counts what earlier chunks left in the buffer: 10 bytes held and 5 new ones are
            // tested as 15, before they are appended.
            if (line.size() + static_cast<std::size_t>(stop - next) > MaxScriptLineLength)
                return ScriptReadError{"the line is longer than " +
                                           std::to_string(MaxScriptLineLength) + " characters",
                                       number};
            line.append(next, stop);
            if (lineEnd == nullptr)
                break;
            finish();
            next = lineEnd + 1;
        }
    }
    // The last line may lack its line feed.
    if (!line.empty())
        finish();
    return std::nullopt;
}

} // namespace rampctl
