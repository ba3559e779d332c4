#include "rampctl/ServeClaims.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace rampctl {

namespace {

// Who holds a claim, as its file says: "NAME (pid N)".
std::string Holder(int fd) {
    char text[256] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0'))
        holder.pop_back();
    return holder.empty() ? "another instance" : "instance " + holder;
}

} // namespace

ServeClaims::~ServeClaims() {
    for (const int fd : held_)
        ::close(fd);
}

std::string ServeClaims::ClaimFile(const std::string& path, const std::string& what,
                                   const std::string& name) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return "cannot claim " + what + ": " + path + ": " + std::strerror(errno);
    // The lock, not the file, is the claim: it ends with the process however
    // it ends, and a file left behind claims nothing.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::string holder = Holder(fd);
        ::close(fd);
        return what + " is served already by " + holder;
    }
    const std::string holder = name + " (pid " + std::to_string(::getpid()) + ")\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.data(), holder.size(), 0) < 0) {
        ::close(fd);
        return "cannot claim " + what + ": " + path + ": " + std::strerror(errno);
    }
    held_.push_back(fd);
    return {};
}

} // namespace rampctl
