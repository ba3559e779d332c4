#pragma once

// Cuts the bytes a client sends into program messages. A line feed, a
// carriage return or both end a message, except inside a definite-length
// block, whose bytes may be anything. A "#" starts a block only among a
// command's parameters: not in a header ("*IDN#15?") nor in a quoted string.
// A message longer than the bound is not kept: it is reported as overrun
// once its end arrives, and the bytes up to that end are thrown away, so a
// 10 MB line costs no more memory than a long valid one. A block whose
// header announces more than the bound ends the framing: skipping it would
// mean waiting for up to a gigabyte, and resuming at a line feed could run
// its bytes as commands.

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
    // A block announced more than the bound; nothing after it is framed.
    bool oversizeBlock = false;
};

class MessageFramer {
public:
    explicit MessageFramer(std::size_t maxMessage = MaxMessageBytes) : max_(maxMessage) {}

    // Appends the complete messages in `bytes` to `out`.
    void Feed(std::string_view bytes, std::vector<FramedMessage>& out);
    // The input has ended. An unfinished message is never framed: a client
    // killed half-way through a command closes just as one that finished
    // sending, and half a command must not reach the device. True when bytes
    // of a message were left unframed.
    bool Finish();
    // Bytes of the unfinished message held so far.
    std::size_t Held() const { return current_.size(); }
    // A message has begun and not ended.
    bool InMessage() const {
        return state_ != State::Stopped && (length_ > 0 || state_ != State::Text);
    }
    // An oversize block ended the framing.
    bool Stopped() const { return state_ == State::Stopped; }

private:
    enum class State { Text, Quoted, BlockDigitCount, BlockLength, BlockBytes, Stopped };
    // Where a "#" may start a block: among parameters only.
    enum class Part { BeforeHeader, Header, Parameters };
    void Keep(std::string_view bytes);
    void End(std::vector<FramedMessage>& out);

    std::size_t max_;
    State state_ = State::Text;
    Part part_ = Part::BeforeHeader;
    bool afterCr_ = false; // a line feed right after it ends nothing more
    char quote_ = 0;
    int lengthDigits_ = 0;
    std::size_t blockLeft_ = 0;
    std::size_t length_ = 0; // of the current message, kept or not
    std::string current_;
};

} // namespace scpi
