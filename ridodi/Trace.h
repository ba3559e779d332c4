#pragma once

#include "Status.h"
#include "TraceFile.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace ridodi {

// One line per call, so a bench engineer sees exactly what went over the
// wire. The data field shows `shown` bytes of `data` ("data=null" for a null
// pointer): a write shows its payload, but a call refused for its arguments
// shows none, since its buffer is never read. The lines carry no newline.
std::string traceWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       std::uint32_t size, const std::uint8_t* data, std::uint32_t shown,
                       Status status);
// `received` bytes of `data` are shown: what the device sent.
std::string traceRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint32_t capacity, std::uint32_t received, const std::uint8_t* data,
                      Status status);
std::string traceBoardRange(std::uint32_t range, Status status);

// "12.000345": the seconds from `start` to now, to the microsecond.
std::string secondsSince(std::chrono::steady_clock::time_point start);

// Where trace lines go: a file opened for appending, standard error for "-",
// or nowhere. A line goes out with one write as the call ends, so a crash
// loses none, and the sink never waits for its target: a line the target
// cannot take at once is dropped and counted, the first loss is said, and
// the count goes into the trace where it takes lines again. A timed sink
// starts each line with the seconds since it opened, to the microsecond
// ("0.000123 GenericVendorWrite ..."), to match the calls with a USB capture.
class TraceSink {
public:
    TraceSink() = default;
    // Returns an error text when the target cannot be opened; the sink then stays off.
    std::string open(const std::string& target, bool timed = false);
    ~TraceSink();
    TraceSink(const TraceSink&) = delete;
    TraceSink& operator=(const TraceSink&) = delete;

    bool enabled() const { return file_.fd >= 0; }
    void line(const std::string& text);

private:
    TraceFile file_;
    bool timed_ = false;
    std::chrono::steady_clock::time_point opened_;
    std::string target_;
    std::uint64_t lost_ = 0; // lines dropped since the last one written
    bool cut_ = false;       // the target holds part of a line
    bool toldLoss_ = false;
};

} // namespace ridodi
