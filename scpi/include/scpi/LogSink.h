#pragma once

// Where the server's log lines go. A network thread hands a line over and
// goes on: a log that nobody reads, or whose reader has gone, must never
// stop the server or kill it.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace scpi {

class LogSink {
public:
    virtual ~LogSink() = default;
    // One line, without its line feed.
    virtual void Write(std::string line) = 0;
};

// Writes at once to a stream: for tests and in-process use.
class StreamLog final : public LogSink {
public:
    explicit StreamLog(std::ostream& out) : out_(out) {}
    void Write(std::string line) override { out_ << line << '\n' << std::flush; }

private:
    std::ostream& out_;
};

// Writes to a descriptor (standard error) from a thread of its own, so that
// a full pipe blocks only that thread. At most `capacity` lines wait; the
// rest are dropped and counted, and the count is written once room returns.
// A reader that has gone (EPIPE) ends the writing, never the process.
class DescriptorLog final : public LogSink {
public:
    // `prefix` starts the line that tells how many were dropped.
    DescriptorLog(int fd, std::string prefix, std::size_t capacity = 1024);
    // Writes what it can of the lines left within a second, then leaves.
    ~DescriptorLog() override;
    DescriptorLog(const DescriptorLog&) = delete;
    DescriptorLog& operator=(const DescriptorLog&) = delete;

    void Write(std::string line) override;

    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<std::string> lines;
        std::size_t dropped = 0;
        bool stopping = false;
        bool done = false;
    };

private:
    std::shared_ptr<State> state_;
    std::string prefix_;
    std::size_t capacity_;
    std::thread thread_;
};

} // namespace scpi
