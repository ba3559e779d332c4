#include "StopRequests.h"

#include <asio/signal_set.hpp>

#include <csignal>

namespace scpi {

struct StopRequests::Impl {
    // A hangup (the terminal or the session went away) ends it as cleanly.
    explicit Impl(asio::io_context& io) : signals(io, SIGINT, SIGTERM, SIGHUP) {}
    asio::signal_set signals;
};

StopRequests::StopRequests(asio::io_context& io, std::function<void(const std::string&)> stop)
    : impl_(std::make_unique<Impl>(io)) {
    impl_->signals.async_wait([stop = std::move(stop)](const asio::error_code& error, int signal) {
        if (!error)
            stop(signal == SIGINT ? "SIGINT" : signal == SIGHUP ? "SIGHUP" : "SIGTERM");
    });
}

StopRequests::~StopRequests() = default;

} // namespace scpi
