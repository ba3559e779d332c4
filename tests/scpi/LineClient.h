#pragma once

// A client of the server under test that sends a line and reads one back.

#include <asio.hpp>

#include <string>

class LineClient {
public:
    explicit LineClient(unsigned short port) : socket_(io_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    }
    void Send(const std::string& line) { asio::write(socket_, asio::buffer(line + "\n")); }
    std::string Answer() {
        const std::size_t n = asio::read_until(socket_, asio::dynamic_buffer(pending_), '\n');
        std::string line = pending_.substr(0, n - 1);
        pending_.erase(0, n);
        return line;
    }

private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    std::string pending_;
};
