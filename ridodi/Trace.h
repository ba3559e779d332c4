#pragma once

#include "ridodi/Status.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace ridodi {

// One line per call, so a bench engineer sees exactly what went over the
// wire. `data` null prints "data=null"; the lines carry no newline.
std::string traceWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       std::uint32_t size, const std::uint8_t* data, Status status);
// `received` bytes of `data` are printed: what the device sent.
std::string traceRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint32_t capacity, std::uint32_t received, const std::uint8_t* data,
                      Status status);
std::string traceBoardRange(std::uint32_t range, Status status);

// Where trace lines go: a file opened for appending, standard error for "-",
// or nowhere. Each line is flushed as it is written so a crash loses none.
class TraceSink {
public:
    TraceSink() = default;
    // Returns an error text when the file cannot be opened; the sink then stays off.
    std::string open(const std::string& target);
    ~TraceSink();
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;

    bool enabled() const { return file_ != nullptr; }
    void line(const std::string& text);

private:
    std::FILE* file_ = nullptr;
    bool owned_ = false;
};

} // namespace ridodi
