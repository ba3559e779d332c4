// Trace targets on Windows: files and standard error, through the C
// runtime's descriptors, always in binary mode so a line ends in LF alone.
#include "TraceFile.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ridodi {

namespace {

int openStandardError() {
    // A duplicate, so that closing the trace leaves the program's own standard error open.
    const int fd = _dup(_fileno(stderr));
    if (fd >= 0)
        _setmode(fd, _O_BINARY);
    return fd;
}

} // namespace

TraceFile openTraceFile(const std::string& target, std::string& error) {
    const int fd =
        target == "-"
            ? openStandardError()
            : _open(target.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
    if (fd < 0) {
        error = "RIDODI_TRACE: cannot append to '" + target + "': " + std::strerror(errno);
        return {};
    }
    // The kind stays 0 because writing here uses _write for every target and does not look at it.
    return {fd, 0};
}

std::size_t writeTraceFile(const TraceFile& file, std::string_view bytes, std::string& error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const int n =
            _write(file.fd, bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
        // A short write goes round again with the rest. If 60 of 100 bytes go out and the next
        // write fails, 60 is returned, from which the caller knows that the line was cut. A result
        // of 0 sets no errno, so EIO stands for it.
        if (n <= 0) {
            error = std::strerror(n == 0 ? EIO : errno);
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void closeTraceFile(const TraceFile& file) {
    _close(file.fd);
}

void writeStandardError(std::string_view text) {
    const int fd = openStandardError();
    if (fd < 0)
        return;
    // The result is ignored: there is nowhere left to report a failure.
    _write(fd, text.data(), static_cast<unsigned>(text.size()));
    _close(fd);
}

long currentProcess() {
    return static_cast<long>(_getpid());
}

} // namespace ridodi
