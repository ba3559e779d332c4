#include "scpi/MessageFramer.h"

#include <algorithm>
#include <cstring>

namespace scpi {

void MessageFramer::Keep(std::string_view bytes) {
    length_ += bytes.size();
    if (length_ <= max_)
        current_.append(bytes);
    else
        current_.clear(); // stays clear until the message ends
}

void MessageFramer::Feed(std::string_view bytes, std::vector<FramedMessage>& out) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        if (state_ == State::BlockBytes) {
            const std::size_t n = std::min(blockLeft_, bytes.size() - i);
            Keep(bytes.substr(i, n));
            i += n;
            blockLeft_ -= n;
            if (blockLeft_ == 0)
                state_ = State::Text;
            continue;
        }
        if (state_ == State::Text) {
            // Plain text up to the next byte that matters, in one step.
            std::size_t j = i;
            while (j < bytes.size() && bytes[j] != '\n' && bytes[j] != '"' && bytes[j] != '\'' &&
                   bytes[j] != '#')
                ++j;
            Keep(bytes.substr(i, j - i));
            i = j;
            if (i == bytes.size())
                break;
        }
        const char c = bytes[i];
        if (c == '\n') {
            out.push_back({length_ <= max_ ? std::move(current_) : std::string(), length_ > max_});
            current_.clear();
            length_ = 0;
            state_ = State::Text;
            ++i;
            continue;
        }
        switch (state_) {
        case State::Text:
            if (c == '"' || c == '\'') {
                state_ = State::Quoted;
                quote_ = c;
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
                if (--lengthDigits_ == 0)
                    state_ = blockLeft_ > 0 ? State::BlockBytes : State::Text;
            } else {
                state_ = State::Text;
                continue;
            }
            break;
        case State::BlockBytes:
            break;
        }
        Keep(bytes.substr(i, 1));
        ++i;
    }
}

} // namespace scpi
