#pragma once

// A client of the server under test that sends a line and reads one back.

#include <asio.hpp>

#include <chrono>
#include <string>

class LineClient {
public:
    explicit LineClient(unsigned short port) : socket_(io_) {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    }
    void Send(const std::string& line) { asio::write(socket_, asio::buffer(line + "\n")); }
    // A server that never answers fails the test rather than hanging it.
    std::string Answer() {
        std::size_t n = 0;
        asio::async_read_until(socket_, asio::dynamic_buffer(pending_), '\n',
                               [&](const asio::error_code& error, std::size_t size) {
                                   if (!error)
                                       n = size;
                               });
        io_.restart();
        io_.run_for(std::chrono::seconds(10));
        if (n == 0) {
            // The read, cancelled, ends here, while `n` is still there to see it.
            socket_.close();
            io_.restart();
            io_.run();
            return "(no answer within 10 s)";
        }
        std::string line = pending_.substr(0, n - 1);
        pending_.erase(0, n);
        return line;
    }

private:
    asio::io_context io_;
    asio::ip::tcp::socket socket_;
    std::string pending_;
};
