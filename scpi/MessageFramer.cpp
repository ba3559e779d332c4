/*
 * Cuts a stream of bytes into messages at CR, LF or CR LF, leaving line ends inside quoted strings
 * and counted blocks alone. Feed may be given pieces of any size, because the state, the part of
 * the command and the bytes left in a block are kept between calls. It passes message bytes to
 * Keep, which enforces max_, and calls End at a line end to hand out the message and start afresh.
 */
#include "scpi/MessageFramer.h"

#include <algorithm>
#include <cstring>

namespace scpi {

void MessageFramer::Keep(std::string_view bytes) {
    // Counting goes on past max_, so End can still mark the message as too long after its text has
    // been dropped.
    length_ += bytes.size();
    if (length_ <= max_)
        current_.append(bytes);
    else
        current_.clear(); // stays clear until the message ends
}

void MessageFramer::End(std::vector<FramedMessage>& out) {
    out.push_back({length_ <= max_ ? std::move(current_) : std::string(), length_ > max_});
    current_.clear();
    length_ = 0;
    state_ = State::Text;
    part_ = Part::BeforeHeader;
}

// A stopped framer gives false, since Feed has already handed out the too-long message.
bool MessageFramer::Finish() {
    return state_ != State::Stopped && InMessage();
}

void MessageFramer::Feed(std::string_view bytes, std::vector<FramedMessage>& out) {
    std::size_t i = 0;
    while (i < bytes.size() && state_ != State::Stopped) {
        // Counted bytes are taken without being looked at, so a newline or quote among them is
        // data.
        if (state_ == State::BlockBytes) {
            const std::size_t n = std::min(blockLeft_, bytes.size() - i);
            Keep(bytes.substr(i, n));
            i += n;
            blockLeft_ -= n;
            if (blockLeft_ == 0)
                state_ = State::Text;
            continue;
        }
        // afterCr_ outlives the call, so a CR LF pair split between two feeds still ends one
        // message, not two.
        if (afterCr_) {
            afterCr_ = false;
            if (bytes[i] == '\n') {
                ++i;
                continue;
            }
        }
        if (state_ == State::Text && part_ == Part::Parameters) {
            // Plain parameters up to the next byte that matters, in one step.
            std::size_t j = i;
            while (j < bytes.size() && bytes[j] != '\n' && bytes[j] != '\r' && bytes[j] != '"' &&
                   bytes[j] != '\'' && bytes[j] != '#' && bytes[j] != ';')
                ++j;
            Keep(bytes.substr(i, j - i));
            i = j;
            if (i == bytes.size())
                break;
        }
        const char c = bytes[i];
        if (c == '\n' || c == '\r') {
            End(out);
            afterCr_ = c == '\r';
            ++i;
            continue;
        }
        switch (state_) {
        case State::Text:
            if (c == '"' || c == '\'') {
                state_ = State::Quoted;
                quote_ = c;
            } else if (c == ';') {
                part_ = Part::BeforeHeader;
            } else if (c == ' ' || c == '\t') {
                if (part_ == Part::Header)
                    part_ = Part::Parameters;
            } else if (part_ != Part::Parameters) {
                // A '#' in a header lands here and opens no block; only one among the parameters
                // does.
                part_ = Part::Header;
            } else if (c == '#') {
                state_ = State::BlockDigitCount;
            }
            break;
        case State::Quoted:
            // A doubled quote closes and reopens: the same state either way.
            if (c == quote_)
                state_ = State::Text;
            break;
        case State::BlockDigitCount:
            if (c >= '1' && c <= '9') {
                lengthDigits_ = c - '0';
                blockLeft_ = 0;
                state_ = State::BlockLength;
            } else {
                state_ = State::Text;
                continue; // the byte is plain text: look at it again
            }
            break;
        case State::BlockLength:
            if (c >= '0' && c <= '9') {
                blockLeft_ = blockLeft_ * 10 + static_cast<std::size_t>(c - '0');
                if (--lengthDigits_ == 0) {
                    // length_ does not yet include this digit, hence the 1. For "A #15hello" it is
                    // 4 at the '5', so 4 + 1 + 5 = 10, and a max_ of 9 stops the framer before any
                    // block byte is stored. Feed ignores further input from then on.
                    if (length_ + 1 + blockLeft_ > max_) {
                        out.push_back({std::string(), true, true});
                        current_.clear();
                        state_ = State::Stopped;
                        return;
                    }
                    state_ = blockLeft_ > 0 ? State::BlockBytes : State::Text;
                }
            } else {
                state_ = State::Text;
                continue;
            }
            break;
        case State::BlockBytes:
        case State::Stopped:
            break;
        }
        Keep(bytes.substr(i, 1));
        ++i;
    }
}

} // namespace scpi
