/*
 * Listens on the configured addresses, admits clients up to a limit and runs everything until a
 * stop request arrives. Listen starts one Accept chain per acceptor, which re-arms itself; Admit
 * checks the peer and stores a Connection in connections_, and Forget takes it out. Acceptors and
 * timers are built on strand_, so their handlers do not overlap and need no lock for connections_,
 * acceptors_ and the flags. Serve builds the parts in the order they depend on each other and
 * blocks in the event loop.
 */
#include "scpi/Server.h"

#include "scpi/Connection.h"

#include "StopRequests.h"

#include <asio/ip/v6_only.hpp>
#include <asio/post.hpp>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace scpi {

namespace {

std::vector<asio::ip::tcp::endpoint> DefaultEndpoints() {
    return {{asio::ip::make_address("127.0.0.1"), DefaultPort},
            {asio::ip::make_address("::1"), DefaultPort}};
}

// While descriptors are short a waiting client cannot be taken: retrying at
// once would only spin.
constexpr std::chrono::milliseconds AcceptRetryDelay{250};

bool OutOfDescriptors(const asio::error_code& error) {
    const int e = error.value();
    return error.category() == asio::system_category() &&
           (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM);
}

// Two ways of lacking IPv6: the socket cannot be opened at all, or it opens but ::1 is not there
// to bind.
bool NoIpv6(const asio::error_code& error) {
    return error == asio::error::address_family_not_supported ||
           error == std::errc::address_not_available;
}

} // namespace

// Returns the complaint, or an empty string when the options may be used. An empty listen list
// passes because Listen then uses loopback addresses only.
std::string CheckExposure(const ServerOptions& options) {
    if (!options.allow.empty())
        return {};
    for (const auto& endpoint : options.listen) {
        if (!IsLoopback(endpoint.address()))
            return "listening on " + EndpointText(endpoint) +
                   " lets other hosts connect: name who may with --allow CIDR, for example "
                   "--allow 192.0.2.0/24";
    }
    return {};
}

Server::Server(asio::io_context& io, DeviceWorker& worker, Instrument& instrument,
               ServerOptions options, LogSink& log)
    : strand_(asio::make_strand(io)), worker_(worker), instrument_(instrument),
      options_(std::move(options)), log_(log) {}

// log_ refers to what ownLog_ owns, so ownLog_ has to be declared before log_ in the class:
// members are initialized in that order.
Server::Server(asio::io_context& io, DeviceWorker& worker, Instrument& instrument,
               ServerOptions options, std::ostream& log)
    : strand_(asio::make_strand(io)), worker_(worker), instrument_(instrument),
      options_(std::move(options)), ownLog_(std::make_unique<StreamLog>(log)), log_(*ownLog_) {}

Server::~Server() = default;

void Server::Log(const std::string& line) {
    log_.Write("rampctl serve: " + line);
}

bool Server::Listen() {
    const bool defaults = options_.listen.empty();
    const auto endpoints = defaults ? DefaultEndpoints() : options_.listen;
    for (const auto& endpoint : endpoints) {
        // On the heap because the pending accept handler keeps a reference to it, which must hold
        // when acceptors_ grows.
        auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(strand_);
        asio::error_code error;
        acceptor->open(endpoint.protocol(), error);
        if (!error) {
            acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), error);
            // Keeps an IPv6 listener on "::" from claiming the IPv4 port too, which would collide
            // with a separate IPv4 listener on it.
            if (endpoint.address().is_v6())
                acceptor->set_option(asio::ip::v6_only(true), error);
            acceptor->bind(endpoint, error);
        }
        if (!error)
            acceptor->listen(asio::socket_base::max_listen_connections, error);
        if (error) {
            // A host without IPv6 still serves on 127.0.0.1 by default. Any
            // other failure on ::1 (another program holding the port) stops
            // the start: clients of "localhost" that try ::1 first would reach it.
            if (defaults && endpoint.address().is_v6() && NoIpv6(error)) {
                Log("not listening on " + EndpointText(endpoint) + ": " + error.message());
                continue;
            }
            Log("cannot listen on " + EndpointText(endpoint) + ": " + error.message());
            return false;
        }
        // Asked of the socket, not the options: with port 0 the system has only now chosen the
        // port.
        Log("listening on " + EndpointText(acceptor->local_endpoint()));
        acceptors_.push_back(std::move(acceptor));
        Accept(*acceptors_.back());
    }
    return true;
}

std::vector<asio::ip::tcp::endpoint> Server::Endpoints() const {
    std::vector<asio::ip::tcp::endpoint> out;
    for (const auto& acceptor : acceptors_)
        out.push_back(acceptor->local_endpoint());
    return out;
}

void Server::Accept(asio::ip::tcp::acceptor& acceptor) {
    acceptor.async_accept(
        [this, &acceptor](const asio::error_code& error, asio::ip::tcp::socket socket) {
            // Stop closes the acceptors, which ends a pending accept with operation_aborted;
            // stopped_ catches one that had already succeeded by then.
            if (stopped_ || error == asio::error::operation_aborted)
                return;
            if (OutOfDescriptors(error)) {
                AcceptLater(acceptor, error);
                return;
            }
            if (!error) {
                if (outOfDescriptors_)
                    Log("accepting clients again");
                outOfDescriptors_ = false;
                Admit(std::move(socket));
            }
            // Anything else concerns that one client: the next may fare better.
            Accept(acceptor);
        });
}

void Server::AcceptLater(asio::ip::tcp::acceptor& acceptor, const asio::error_code& why) {
    // Logged once per shortage: the flag is shared by the acceptors and cleared by the next client
    // accepted.
    if (!outOfDescriptors_)
        Log("cannot take new clients for now (" + why.message() +
            "); retrying, the connected ones are served meanwhile");
    outOfDescriptors_ = true;
    auto timer = std::make_shared<asio::steady_timer>(strand_, AcceptRetryDelay);
    // The handler holds the timer, which would otherwise be destroyed, and its wait cancelled, on
    // return. Stop does not cancel it, hence the check of stopped_.
    timer->async_wait([this, &acceptor, timer](const asio::error_code& error) {
        if (!error && !stopped_)
            Accept(acceptor);
    });
}

bool Server::Allowed(const asio::ip::address& address) const {
    const auto& ranges = options_.allow.empty() ? LoopbackRanges() : options_.allow;
    for (const AddressRange& range : ranges) {
        if (range.Contains(address))
            return true;
    }
    return false;
}

void Server::Admit(asio::ip::tcp::socket socket) {
    asio::error_code error;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    if (error)
        return; // gone already
    const std::string who = EndpointText(peer);
    if (!Allowed(peer.address())) {
        Log("connection from " + who + " refused: outside the allowed addresses");
        socket.close(error);
        return;
    }
    if (connections_.size() >= options_.maxClients) {
        Log("connection from " + who + " refused: " + std::to_string(connections_.size()) +
            " clients already connected, the most --max-clients allows");
        socket.close(error);
        return;
    }
    const unsigned id = nextId_++;
    auto connection = std::make_shared<Connection>(*this, std::move(socket), id, who);
    connections_.emplace(id, connection);
    connection->Start();
}

void Server::Forget(unsigned id) {
    connections_.erase(id);
}

void Server::Stop() {
    stopped_ = true;
    asio::error_code ignored;
    for (auto& acceptor : acceptors_)
        acceptor->close(ignored);
    // Close takes each out of the map.
    while (!connections_.empty())
        connections_.begin()->second->Close("the server is stopping");
}

int Serve(const ServerOptions& options, device::DeviceLibrary& library, const std::string& identity,
          LogSink& log) {
    // Before the io_context: a client's session, held by a handler still
    // queued when it ends, lets go of its lock on the instrument.
    Instrument instrument{identity};
    asio::io_context io;
    EventLoop loop(io);
    DeviceWorker worker(library, loop);
    Server server(io, worker, instrument, options, log);
    if (!server.Listen())
        return 1;
    if (options.listening)
        options.listening(server.Endpoints());
    const StopRequests requests(io, [&](const std::string& why) {
        // Stop touches state that strand handlers use, and the event loop can have a second
        // thread, so this goes through the strand. why is copied because the callback's reference
        // may not outlive it.
        asio::post(server.strand(), [&, why] {
            server.Log("stopping on " + why);
            server.Stop();
            // The job under way ends within the device's timeout; the rest are dropped.
            worker.Stop();
            io.stop();
        });
    });
    loop.Run();
    return 0;
}

} // namespace scpi
