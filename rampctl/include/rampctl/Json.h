#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rampctl {

// One JSON object built member by member, in that order, printed on one line.
// Texts may hold any bytes (a device's strings, a path, an argument): what is
// not valid UTF-8 is replaced, so the output is always valid JSON.
class JsonObject {
public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, std::int64_t value);
    // Seconds and the like, in the shortest text that reads back as the
    // same number.
    JsonObject& real(std::string_view key, double value);
    JsonObject& flag(std::string_view key, bool value);
    JsonObject& null(std::string_view key);
    JsonObject& numbers(std::string_view key, std::span<const std::uint8_t> values);
    // [[seconds, value], ...]
    JsonObject& pairs(std::string_view key,
                      const std::vector<std::pair<double, std::int64_t>>& values);
    JsonObject& objects(std::string_view key, const std::vector<JsonObject>& values);
    // The members of `other` after these.
    JsonObject& append(const JsonObject& other);

    bool empty() const { return members_.empty(); }
    std::string str() const;

private:
    // Null until the first member: an object that stays empty allocates nothing.
    nlohmann::ordered_json members_;
};

} // namespace rampctl
