#pragma once

// Cuts the bytes a client sends into program messages. A line feed ends a
// message, except inside a definite-length block, whose bytes may be
// anything; a "#" inside a quoted string starts no block. A message longer
// than the bound is not kept: it is reported as overrun once its end
// arrives, and the bytes up to that end are thrown away, so a 10 MB line
// costs no more memory than a long valid one.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scpi {

// Fits the longest valid message: a 65,535-byte block, its header "#565535",
// and the command and parameters around it.
inline constexpr std::size_t MaxMessageBytes = 65535 + 1024;

struct FramedMessage {
    std::string text; // without its line feed; empty when overrun
    bool overrun = false;
};

class MessageFramer {
public:
    explicit MessageFramer(std::size_t maxMessage = MaxMessageBytes) : max_(maxMessage) {}

    // Appends the complete messages in `bytes` to `out`.
    void Feed(std::string_view bytes, std::vector<FramedMessage>& out);
    // Bytes of the unfinished message held so far.
    std::size_t Held() const { return current_.size(); }

private:
    enum class State { Text, Quoted, BlockDigitCount, BlockLength, BlockBytes };
    void Keep(std::string_view bytes);

    std::size_t max_;
    State state_ = State::Text;
    char quote_ = 0;
    int lengthDigits_ = 0;
    std::size_t blockLeft_ = 0;
    std::size_t length_ = 0; // of the current message, kept or not
    std::string current_;
};

} // namespace scpi
