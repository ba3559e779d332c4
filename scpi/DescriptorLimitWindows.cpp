// Sockets on Windows are handles, not C runtime descriptors: no per-process
// open file limit stands between the server and its clients.
#include "scpi/Server.h"

namespace scpi {

std::string ReserveDescriptors(std::size_t) {
    return {};
}

} // namespace scpi
