#pragma once

// The instrument on the network: SCPI over raw TCP, one line a program
// message, as VISA's SOCKET resources speak it. An EventLoop runs the
// io_context, on one thread and at times two; every connection and the
// server itself live on one strand, so that they run one handler at a time,
// and the device is called outside it (see DeviceWorker).

#include "device/DeviceLibrary.h"
#include "scpi/AddressRange.h"
#include "scpi/DeviceWorker.h"
#include "scpi/LogSink.h"
#include "scpi/MessageFramer.h"
#include "scpi/Session.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace scpi {

inline constexpr unsigned short DefaultPort = 5025;

struct ServerOptions {
    // Empty: 127.0.0.1 and [::1] on DefaultPort (the latter skipped where
    // the host has no IPv6).
    std::vector<asio::ip::tcp::endpoint> listen;
    // Empty: this host only (LoopbackRanges).
    std::vector<AddressRange> allow;
    std::size_t maxClients = 16;
    std::chrono::seconds idleTimeout{600};
    // A message must end this long after its first byte: a client that
    // trickles bytes would otherwise hold its place for ever.
    std::chrono::seconds messageTimeout{30};
    // A client whose unsent answers pass this stopped reading: it is dropped.
    std::size_t maxUnsentBytes = 1 << 20;
    // Complete messages waiting for their turn; past this the server stops
    // reading from the client until it catches up, which TCP passes back.
    std::size_t maxQueuedBytes = 4 * MaxMessageBytes;
    // Called once every address listens, with the addresses as they are
    // (a port 0 resolved), before the first client is served.
    std::function<void(const std::vector<asio::ip::tcp::endpoint>&)> listening;
};

// Raises the soft limit on open descriptors to what `maxClients` clients
// need, as far as the hard limit lets it; "" when it is met, else why not.
std::string ReserveDescriptors(std::size_t maxClients);

// Why listening elsewhere than on loopback is refused, or "" when the
// options may start: another address needs --allow naming who may connect.
std::string CheckExposure(const ServerOptions& options);

class Connection;

class Server {
public:
    Server(asio::io_context& io, DeviceWorker& worker, Instrument& instrument,
           ServerOptions options, LogSink& log);
    // Logs to a stream as it goes: for tests and benchmarks.
    Server(asio::io_context& io, DeviceWorker& worker, Instrument& instrument,
           ServerOptions options, std::ostream& log);
    ~Server();

    using Strand = asio::strand<asio::io_context::executor_type>;

    // Opens the listening sockets and starts accepting. False, with the
    // reason logged, when an address asked for cannot be opened. Called
    // before the io_context runs.
    bool Listen();
    // Closes the listening sockets and every client. Call on the strand.
    void Stop();
    std::vector<asio::ip::tcp::endpoint> Endpoints() const;
    // Where everything but the device calls runs.
    const Strand& strand() const { return strand_; }

    // For the connections.
    void Log(const std::string& line);
    void Forget(unsigned id);
    DeviceWorker& worker() { return worker_; }
    Instrument& instrument() { return instrument_; }
    const ServerOptions& options() const { return options_; }

private:
    void Accept(asio::ip::tcp::acceptor& acceptor);
    void AcceptLater(asio::ip::tcp::acceptor& acceptor, const asio::error_code& why);
    void Admit(asio::ip::tcp::socket socket);
    bool Allowed(const asio::ip::address& address) const;

    Strand strand_;
    DeviceWorker& worker_;
    Instrument& instrument_;
    ServerOptions options_;
    std::unique_ptr<LogSink> ownLog_;
    LogSink& log_;
    std::vector<std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
    std::map<unsigned, std::shared_ptr<Connection>> connections_;
    unsigned nextId_ = 1;
    bool outOfDescriptors_ = false;
    bool stopped_ = false;
};

// Serves until SIGINT or SIGTERM, then closes the clients and returns 0; 1
// when it cannot listen.
int Serve(const ServerOptions& options, device::DeviceLibrary& library, const std::string& identity,
          LogSink& log);

} // namespace scpi
