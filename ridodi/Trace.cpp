#include "ridodi/Trace.h"

#include <cerrno>
#include <cstring>

namespace ridodi {

namespace {

void appendHex(std::string& out, unsigned value, int digits) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += Digits[(value >> shift) & 0xF];
}

void appendData(std::string& out, const std::uint8_t* data, std::uint32_t count) {
    out += " data=";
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

} // namespace

std::string traceWrite(std::uint8_t request, std::uint16_t value, std::uint16_t index,
                       std::uint32_t size, const std::uint8_t* data, Status status) {
    std::string out = head("GenericVendorWrite", request, value, index);
    out += " size=" + std::to_string(size) + " status=" + std::to_string(status);
    appendData(out, data, size);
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

std::string TraceSink::open(const std::string& target) {
    if (target.empty())
        return {};
    if (target == "-") {
        file_ = stderr;
        return {};
    }
    file_ = std::fopen(target.c_str(), "a");
    if (file_ == nullptr)
        return "RIDODI_TRACE: cannot append to '" + target + "': " + std::strerror(errno);
    owned_ = true;
    return {};
}

TraceSink::~TraceSink() {
    if (owned_)
        std::fclose(file_);
}

void TraceSink::line(const std::string& text) {
    if (file_ == nullptr)
        return;
    std::fputs(text.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

} // namespace ridodi
