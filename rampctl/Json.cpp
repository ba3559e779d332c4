#include "rampctl/Json.h"

#include <cstdio>

namespace rampctl {

std::string JsonString(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned char>(c));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

std::string& JsonObject::next(std::string_view key) {
    if (!members_.empty())
        members_ += ',';
    members_ += JsonString(key);
    members_ += ':';
    return members_;
}

JsonObject& JsonObject::text(std::string_view key, std::string_view value) {
    next(key) += JsonString(value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view key, std::int64_t value) {
    next(key) += std::to_string(value);
    return *this;
}

JsonObject& JsonObject::real(std::string_view key, double value) {
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.9g", value);
    next(key) += digits;
    return *this;
}

JsonObject& JsonObject::flag(std::string_view key, bool value) {
    next(key) += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(std::string_view key) {
    next(key) += "null";
    return *this;
}

JsonObject& JsonObject::raw(std::string_view key, std::string_view json) {
    next(key) += json;
    return *this;
}

JsonObject& JsonObject::append(const JsonObject& other) {
    if (other.members_.empty())
        return *this;
    if (!members_.empty())
        members_ += ',';
    members_ += other.members_;
    return *this;
}

} // namespace rampctl
