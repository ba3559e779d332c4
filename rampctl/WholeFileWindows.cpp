/*
 * Replaces a file by writing a neighbour and moving it over the target, which keeps its old
 * content until that move. The first failure is returned as text, empty on success, and the
 * neighbour is then deleted.
 */
#include "rampctl/WholeFile.h"

#include "Platform.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace rampctl {

namespace {

std::string LastError(const std::string& what) {
    return what + ": Windows error " + std::to_string(GetLastError());
}

} // namespace

// Windows renames over an existing file only through MoveFileEx; the file
// beside the target is written in binary mode and committed first.
std::string WriteWholeFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".new";
    // "wb" empties a leftover neighbour; N keeps child processes from inheriting the handle.
    std::FILE* file = _wfopen(platform::Wide(temporary).c_str(), L"wbN");
    if (file == nullptr)
        return "cannot write '" + temporary + "': " + std::strerror(errno);
    std::string failure;
    // fflush must come before _commit, which only pushes to disk what has already left the
    // stream's buffer.
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0 ||
        _commit(_fileno(file)) != 0)
        failure = "cannot write '" + path + "': " + std::strerror(errno);
    // Closed even after a failure, and before the move, as Windows would refuse to rename the file
    // while this stream holds it open.
    if (std::fclose(file) != 0 && failure.empty())
        failure = "cannot write '" + path + "': " + std::strerror(errno);
    if (failure.empty() &&
        !MoveFileExW(platform::Wide(temporary).c_str(), platform::Wide(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        failure = LastError("cannot rename '" + temporary + "' to '" + path + "'");
    if (!failure.empty())
        _wunlink(platform::Wide(temporary).c_str());
    return failure;
}

} // namespace rampctl
