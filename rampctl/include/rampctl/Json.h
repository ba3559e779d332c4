#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rampctl {

// A JSON string literal, quotes included. Bytes from 0x80 up pass through as
// they are: every text rampctl prints is ASCII or what a device reported.
std::string JsonString(std::string_view text);

// One JSON object built member by member, printed on one line.
class JsonObject {
public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, std::int64_t value);
    // Seconds and the like; up to 9 significant digits, which is all a tick
    // count times a divisor over 4 MHz needs.
    JsonObject& real(std::string_view key, double value);
    JsonObject& flag(std::string_view key, bool value);
    JsonObject& null(std::string_view key);
    // `json` must already be valid JSON (an object or an array).
    JsonObject& raw(std::string_view key, std::string_view json);
    // The members of `other` after these.
    JsonObject& append(const JsonObject& other);

    bool empty() const { return members_.empty(); }
    std::string str() const { return "{" + members_ + "}"; }

private:
    std::string& next(std::string_view key);
    std::string members_;
};

} // namespace rampctl
