/*
 * Makes sure the process may open enough files for the given number of clients plus a fixed
 * allowance, raising the soft limit if needed. An empty string means the server can go on; other
 * text is the reason it cannot.
 */
#include "scpi/Server.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace scpi {

namespace {

// Listeners, the log, the device, the event loop and a client being refused.
constexpr std::size_t DescriptorsBesideClients = 64;

} // namespace

std::string ReserveDescriptors(std::size_t maxClients) {
    const rlim_t needed = static_cast<rlim_t>(maxClients + DescriptorsBesideClients);
    rlimit limit{};
    // A limit that cannot be read is not treated as an error.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
        limit.rlim_cur >= needed)
        return {};
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < needed)
        return "--max-clients " + std::to_string(maxClients) + " needs " + std::to_string(needed) +
               " open files and the limit is " + std::to_string(limit.rlim_max) +
               "; raise it (LimitNOFILE=, ulimit -n) or " + "allow fewer clients";
    // Only the soft limit moves, within the hard one: 1000 clients need 1064.
    limit.rlim_cur = needed;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return "cannot raise the open file limit to " + std::to_string(needed) + ": " +
               std::strerror(errno);
    return {};
}

} // namespace scpi
