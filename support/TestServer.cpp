/*
 * Runs a scpi::Server over a given device library on a network thread of its own, so that a test
 * can reach it through a real socket. Both constructors go through Start, which listens before the
 * thread begins; Stop, which the destructor also calls, shuts the server down on its strand and
 * then joins the thread.
 */
#include "support/TestServer.h"

#include <asio/post.hpp>

#include <future>
#include <stdexcept>
#include <utility>

namespace testing_support {

TestServer::TestServer(device::DeviceLibrary& library, const std::string& identity,
                       scpi::LogSink& log, scpi::ServerOptions options)
    : library_(library), instrument_(identity) {
    Start(std::move(options), log);
}

TestServer::TestServer(device::DeviceLibrary& library, const std::string& identity,
                       scpi::ServerOptions options)
    : library_(library), instrument_(identity) {
    Start(std::move(options), streamLog_);
}

void TestServer::Start(scpi::ServerOptions options, scpi::LogSink& log) {
    // Port 0 lets the system pick a free port, so port_ is read back from the endpoint once Listen
    // has succeeded.
    if (options.listen.empty())
        options.listen = {{asio::ip::make_address("127.0.0.1"), 0}};
    server_ = std::make_unique<scpi::Server>(io_, worker_, instrument_, std::move(options), log);
    if (!server_->Listen())
        throw std::runtime_error("the test server cannot listen");
    port_ = server_->Endpoints().front().port();
    network_ = std::thread([this] { loop_.Run(); });
}

TestServer::~TestServer() {
    Stop();
}

void TestServer::Stop() {
    if (!network_.joinable())
        return;
    std::promise<void> stopped;
    asio::post(server_->strand(), [&] {
        server_->Stop();
        worker_.Stop(); // on the strand: the dropped jobs hold connections
        stopped.set_value();
    });
    stopped.get_future().wait();
    io_.stop();
    network_.join();
}

} // namespace testing_support
