// Claims on Windows: the same files, each held by a lock that ends with the
// process. Windows locks keep others from reading the locked bytes, so the
// lock covers one byte far past the holder's name, which stays readable.
#include "rampctl/ServeClaims.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace rampctl {

namespace {

constexpr DWORD LockOffsetHigh = 0x7fffffff;

// Who holds a claim, as its file says: "NAME (pid N)".
std::string Holder(int fd) {
    char text[256] = {};
    int got = -1;
    if (::_lseek(fd, 0, SEEK_SET) == 0)
        got = ::_read(fd, text, sizeof text - 1);
    std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!holder.empty() &&
           (holder.back() == '\n' || holder.back() == '\r' || holder.back() == '\0'))
        holder.pop_back();
    return holder.empty() ? "another instance" : "instance " + holder;
}

bool LockWithoutWaiting(int fd) {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    return file != INVALID_HANDLE_VALUE &&
           ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) !=
               0;
}

} // namespace

ServeClaims::~ServeClaims() {
    for (const int fd : held_)
        ::_close(fd);
}

std::string ServeClaims::ClaimFile(const std::string& path, const std::string& what,
                                   const std::string& name) {
    const int fd =
        ::_open(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return "cannot claim " + what + ": " + path + ": " + std::strerror(errno);
    if (!LockWithoutWaiting(fd)) {
        const std::string holder = Holder(fd);
        ::_close(fd);
        return what + " is served already by " + holder;
    }
    const std::string holder = name + " (pid " + std::to_string(::_getpid()) + ")\n";
    if (::_chsize(fd, 0) != 0 || ::_lseek(fd, 0, SEEK_SET) != 0 ||
        ::_write(fd, holder.data(), static_cast<unsigned>(holder.size())) < 0) {
        ::_close(fd);
        return "cannot claim " + what + ": " + path + ": " + std::strerror(errno);
    }
    held_.push_back(fd);
    return {};
}

} // namespace rampctl
