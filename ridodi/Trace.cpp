/*
 * Formats calls as trace lines and writes them to a target that may refuse them at any time. The
 * trace functions build the text; TraceSink::line adds the time, a notice of earlier losses and
 * the newline, and passes it all to writeTraceFile in one piece. How much was taken sets lost_ and
 * cut_, which shape the next line. Those fields have no lock, so calls on one sink must come one
 * at a time; the count told at exit is atomic and shared by all sinks.
 */
#include "Trace.h"

#include "Messages.h"
#include "TraceFile.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace ridodi {

namespace {

// Goes from the highest digit down: 0x1F in 4 digits uses shifts 12, 8, 4 and 0 and gives "001F".
// Digits above that are dropped.
void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

void appendData(std::string& out, const std::uint8_t* data, std::uint32_t count) {
    out += " data=";
    // A null pointer is never read, whatever the count; a valid one with count 0 leaves "data="
    // with nothing after it.
    if (data == nullptr) {
        out += "null";
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i > 0)
            out += ' ';
        appendHex(out, data[i], 2);
    }
}

std::string head(const char* call, std::uint8_t request, std::uint16_t value, std::uint16_t index) {
    std::string out = call;
    out += " request=";
    appendHex(out, request, 2);
    out += " value=";
    appendHex(out, value, 4);
    out += " index=";
    appendHex(out, index, 4);
    return out;
}

// Every line any trace lost in this process. A target that never takes a
// line again (a full disk, /dev/full) would otherwise keep its count for
// ever, so the total is told once more as the process exits: on standard
// error only, since a program's message callback may be gone by then.
std::atomic<std::uint64_t> linesLostInAll{0};
// The process that lost them: a forked child inherits the count and the
// exit handler, but the lines were never its own to tell.
std::atomic<long> losingProcess{0};

void tellLinesLostInAll() {
    if (losingProcess.load() != currentProcess())
        return;
    const std::uint64_t lost = linesLostInAll.load();
    const std::string text = "ridodi: RIDODI_TRACE lost " + std::to_string(lost) +
                             (lost == 1 ? " line" : " lines") + " in all\n";
    writeStandardError(text);
}

} // namespace

std::string secondsSince(std::chrono::steady_clock::time_point start) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    std::array<char, 32> text{};
    // The fraction is padded to six digits: 12000345 microseconds split into 12 and 345, which
    // would read as 12.345 without the zeros.
    std::snprintf(text.data(), text.size(), "%lld.%06lld",
                  static_cast<long long>(elapsed / 1000000),
                  static_cast<long long>(elapsed % 1000000));
    return text.data();
}

std::string traceWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       std::uint32_t size, const std::uint8_t* data, std::uint32_t shown,
                       Status status) {
    std::string out = head("GenericVendorWrite", request, value, index);
    out += " size=" + std::to_string(size) + " status=" + std::to_string(status);
    appendData(out, data, shown);
    return out;
}

std::string traceRead(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                      std::uint32_t capacity, std::uint32_t received, const std::uint8_t* data,
                      Status status) {
    std::string out = head("GenericVendorRead", request, value, index);
    out += " capacity=" + std::to_string(capacity) + " received=" + std::to_string(received) +
           " status=" + std::to_string(status);
    appendData(out, data, received);
    return out;
}

std::string traceBoardRange(std::uint32_t range, Status status) {
    return "DACSetBoardRange range=" + std::to_string(range) + " status=" + std::to_string(status);
}

std::string TraceSink::open(const std::string& target, bool timed) {
    // No target is no error: the sink just stays off.
    if (target.empty())
        return {};
    std::string error;
    const TraceFile file = openTraceFile(target, error);
    if (file.fd < 0)
        return error;
    file_ = file;
    target_ = target;
    timed_ = timed;
    opened_ = std::chrono::steady_clock::now();
    return {};
}

TraceSink::~TraceSink() {
    if (file_.fd >= 0)
        closeTraceFile(file_);
}

void TraceSink::line(const std::string& text) {
    if (file_.fd < 0)
        return;
    const std::string time = timed_ ? secondsSince(opened_) + ' ' : std::string();
    std::string out;
    // Ends the partial line left in the target, so that the new text does not run on from it.
    if (cut_)
        out += '\n';
    if (lost_ > 0)
        out += time + "lost " + std::to_string(lost_) + (lost_ == 1 ? " line" : " lines") +
               ": the trace could not take them\n";
    // Bytes before `gap` mend earlier losses; those from it on are this line. The amount written
    // therefore tells which of the two got out.
    const std::size_t gap = out.size();
    out += time;
    out += text;
    out += '\n';
    std::string error;
    const std::size_t written = writeTraceFile(file_, out, error);
    if (written == out.size()) {
        lost_ = 0;
        cut_ = false;
        return;
    }
    if (written >= gap)
        lost_ = 0; // the count went out; only this line is lost
    // With 3 lines lost before, a write that stops right at `gap` leaves 1, this line; one that
    // takes nothing leaves 4.
    ++lost_;
    // fetch_add gives the old count, so only the first loss registers the exit handler.
    if (linesLostInAll.fetch_add(1) == 0) {
        losingProcess = currentProcess();
        std::atexit(tellLinesLostInAll);
    }
    // If nothing was taken, the target ends as it did before and cut_ keeps its value. A stop
    // exactly at `gap` ends on a newline, so no line is left partial.
    if (written > 0)
        cut_ = written != gap;
    if (!toldLoss_) {
        // Not reset when the target recovers, so each sink says this once at most.
        toldLoss_ = true;
        say("RIDODI_TRACE: cannot write to '" + target_ + "': " + error +
            "; the calls go on, and the trace gets the count of lines lost where it takes "
            "lines again");
    }
}

} // namespace ridodi
