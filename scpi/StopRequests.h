#pragma once

#include <asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>

namespace scpi {

// What asks the server to stop: SIGINT and SIGTERM on POSIX systems; on
// Windows, which has no SIGTERM, Ctrl+C, Ctrl+Break and the console's
// closing. `stop` runs on the io_context's thread with the request's name.
class StopRequests {
public:
    StopRequests(asio::io_context& io, std::function<void(const std::string& why)> stop);
    // On Windows a console close ends the process once the handler returns:
    // the handler waits until this ran, after the server's cleanup.
    ~StopRequests();
    StopRequests(const StopRequests&) = delete;
    StopRequests& operator=(const StopRequests&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace scpi
