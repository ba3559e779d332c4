/*
 * Replaces a file as a whole: the text goes to a temporary file in the same folder, is synced, and
 * is then renamed over the target. Until that rename the target keeps its old content, and a
 * failed step skips the later ones except the close and the clean-up. The result is the first
 * failure's text, empty on success.
 */
#include "rampctl/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rampctl {

namespace {

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

mode_t CreatedFileMode() {
    // umask can only be read by setting it; rampctl has one thread here.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives 0644.
    return 0666 & ~mask;
}

} // namespace

std::string WriteWholeFile(const std::string& path, const std::string& text) {
    return WriteWholeFile(path, text, CreatedFileMode());
}

std::string WriteWholeFile(const std::string& path, const std::string& text, mode_t mode) {
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "/a/b.txt" gives "/a/.b.txt.XXXXXX", and mkostemp fills in the X's; the same folder keeps
    // the rename within one file system.
    std::string temporary = (slash == std::string::npos ? "" : folder) + "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return SystemError("cannot write in " + folder);
    std::string failure;
    const char* data = text.data();
    std::size_t left = text.size();
    while (failure.empty() && left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write that returns 0 sets no errno, so one is supplied for the message.
            if (written == 0)
                errno = EIO;
            failure = SystemError("cannot write '" + path + "'");
        } else {
            // A write may take only part of the text; the loop goes on from there.
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // mkostemp creates the file as 0600, and fchmod sets the mode without applying the umask.
    if (failure.empty() && ::fchmod(fd, mode) != 0)
        failure = SystemError("cannot set the mode of '" + path + "'");
    if (failure.empty() && ::fsync(fd) != 0)
        failure = SystemError("cannot write '" + path + "'");
    if (::close(fd) != 0 && failure.empty())
        failure = SystemError("cannot write '" + path + "'");
    if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0)
        failure = SystemError("cannot rename " + temporary + " to '" + path + "'");
    if (!failure.empty())
        ::unlink(temporary.c_str());
    return failure;
}

} // namespace rampctl
