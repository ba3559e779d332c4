#pragma once

#include "device/DeviceLibrary.h"
#include "scpi/EventLoop.h"
#include "scpi/LogSink.h"
#include "scpi/Server.h"

#include <asio/io_context.hpp>

#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace testing_support {

// The instrument on a free loopback port, set up as `rampctl serve` sets it
// up (its event loop, the device called on its thread), running in
// this process until it is stopped: for the tests and the benchmarks.
class TestServer {
public:
    // Logs to `log`; throws std::runtime_error when it cannot listen.
    TestServer(device::DeviceLibrary& library, const std::string& identity, scpi::LogSink& log,
               scpi::ServerOptions options = {});
    // Keeps its own log, read with Log() once stopped.
    TestServer(device::DeviceLibrary& library, const std::string& identity,
               scpi::ServerOptions options = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    unsigned short port() const { return port_; }
    // Closes every client, waits for the device call under way and ends the
    // network thread. A device that hangs must be let go first.
    void Stop();
    std::string Log() const { return ownLog_.str(); }

private:
    void Start(scpi::ServerOptions options, scpi::LogSink& log);

    device::DeviceLibrary& library_;
    std::ostringstream ownLog_;
    scpi::StreamLog streamLog_{ownLog_};
    scpi::Instrument instrument_; // outlives the sessions the io_context may still hold
    asio::io_context io_;
    scpi::EventLoop loop_{io_};
    scpi::DeviceWorker worker_{library_, loop_};
    std::unique_ptr<scpi::Server> server_;
    std::thread network_;
    unsigned short port_ = 0;
};

} // namespace testing_support
