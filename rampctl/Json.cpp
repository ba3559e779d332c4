/*
 * Builds a JSON object member by member on an nlohmann ordered_json value and prints it as one
 * line. Each setter copies its input and returns the same object, so calls chain. Members keep the
 * order in which their keys first came; setting a key again replaces the value in its old place.
 */
#include "rampctl/Json.h"

namespace rampctl {

JsonObject& JsonObject::text(std::string_view key, std::string_view value) {
    members_[std::string(key)] = std::string(value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view key, std::int64_t value) {
    members_[std::string(key)] = value;
    return *this;
}

// JSON has no infinity or NaN; the library prints such a value as null.
JsonObject& JsonObject::real(std::string_view key, double value) {
    members_[std::string(key)] = value;
    return *this;
}

JsonObject& JsonObject::flag(std::string_view key, bool value) {
    members_[std::string(key)] = value;
    return *this;
}

JsonObject& JsonObject::null(std::string_view key) {
    members_[std::string(key)] = nullptr;
    return *this;
}

JsonObject& JsonObject::numbers(std::string_view key, std::span<const std::uint8_t> values) {
    members_[std::string(key)] = std::vector<std::uint8_t>(values.begin(), values.end());
    return *this;
}

JsonObject& JsonObject::pairs(std::string_view key,
                              const std::vector<std::pair<double, std::int64_t>>& values) {
    // Starting from an explicit array makes empty input print as [] and not null.
    auto array = nlohmann::ordered_json::array();
    for (const auto& [first, second] : values)
        array.push_back({first, second});
    members_[std::string(key)] = std::move(array);
    return *this;
}

JsonObject& JsonObject::objects(std::string_view key, const std::vector<JsonObject>& values) {
    auto array = nlohmann::ordered_json::array();
    for (const JsonObject& value : values)
        array.push_back(value.members_);
    members_[std::string(key)] = std::move(array);
    return *this;
}

JsonObject& JsonObject::append(const JsonObject& other) {
    // On a shared key the other object's value wins: {"a":1} with {"a":2,"b":3} appended gives
    // {"a":2,"b":3}.
    if (other.members_.is_object())
        for (const auto& [key, value] : other.members_.items())
            members_[key] = value;
    return *this;
}

std::string JsonObject::str() const {
    // A value no member was ever set on is null, which would print as "null".
    if (members_.is_null())
        return "{}";
    // UTF-8 goes out unescaped, and invalid bytes become U+FFFD where the default handler would
    // throw.
    return members_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace rampctl
