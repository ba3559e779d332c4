#pragma once

// One client: its socket, its messages as they arrive, its session, and the
// answers on their way back. Everything here runs on the server's strand.

#include "scpi/MessageFramer.h"
#include "scpi/Session.h"

#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace scpi {

class Server;

class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(Server& server, asio::ip::tcp::socket socket, unsigned id, std::string peer);

    void Start();
    // Closes the socket and logs why, once.
    void Close(const std::string& why);

private:
    void Read();
    void Received(const asio::error_code& error, std::size_t size);
    void Pump();
    void DeviceDone(const DeviceOutcome& outcome);
    void Send(const std::string& answer);
    void Write();
    void ArmIdleTimer(std::chrono::steady_clock::duration after);
    void Active() { lastActive_ = std::chrono::steady_clock::now(); }
    void WatchMessageTime(bool messagesEnded);
    void CloseWhenDone();

    Server& server_;
    asio::ip::tcp::socket socket_;
    // Armed once and moved on lazily: re-arming it for every message would
    // cost a system call each.
    asio::steady_timer idle_;
    std::chrono::steady_clock::time_point lastActive_;
    asio::steady_timer slow_; // runs while a message is unfinished
    bool slowArmed_ = false;
    unsigned slowArmings_ = 0;
    unsigned id_;
    std::string peer_;
    Session session_;
    MessageFramer framer_;
    std::deque<FramedMessage> inbox_;
    std::size_t inboxBytes_ = 0;
    std::array<char, 65536> buffer_;
    std::string outbox_;  // answers not yet handed to the socket
    std::string sending_; // answers the socket is writing
    bool reading_ = false;
    bool writing_ = false;
    bool inMessage_ = false; // a message has commands left to run
    bool waiting_ = false;   // for the device
    bool inputEnded_ = false;
    bool closed_ = false;
    std::string closeWhy_; // when the server ends the input, why
};

} // namespace scpi
