/*
 * Lets Asio parse an address only after its spelling has passed a check made here. Text must be a
 * strict dotted quad or look like IPv6; whether the hex groups add up to a real address is left to
 * Asio. IsDottedQuad serves both for whole IPv4 addresses and for the IPv4 tail of an IPv6 one.
 */
#include "AddressText.h"

#include <charconv>
#include <string>

namespace scpi {

namespace {

bool IsDottedQuad(std::string_view text) {
    int parts = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string_view part = text.substr(
            start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        // "1..2.3" and a trailing dot give an empty part. "017" fails on its leading zero, while
        // "0" alone passes.
        if (part.empty() || part.size() > 3 || ec != std::errc() ||
            end != part.data() + part.size() || value > 255 ||
            (part.size() > 1 && part.front() == '0'))
            return false;
        ++parts;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    return parts == 4;
}

// Hex groups and colons, with a dotted IPv4 tail at most, and a zone index
// ("%eth0", "%2") as link-local addresses need.
bool IsIpv6Text(std::string_view text) {
    // The zone is cut off first, because its name may hold dots and letters that the checks below
    // would misread.
    if (const std::size_t zone = text.find('%'); zone != std::string_view::npos) {
        const std::string_view name = text.substr(zone + 1);
        if (name.empty())
            return false;
        for (const char c : name) {
            const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                               (c >= 'A' && c <= 'Z') || c == '.' || c == '_' || c == '-';
            if (!plain)
                return false;
        }
        text = text.substr(0, zone);
    }
    if (text.find(':') == std::string_view::npos)
        return false;
    const std::size_t tail = text.find('.');
    const std::string_view head =
        text.substr(0, tail == std::string_view::npos ? text.size() : text.rfind(':', tail) + 1);
    for (const char c : head) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex && c != ':')
            return false;
    }
    return tail == std::string_view::npos || IsDottedQuad(text.substr(head.size()));
}

} // namespace

std::optional<asio::ip::address> ParseAddressText(std::string_view text) {
    if (!IsDottedQuad(text) && !IsIpv6Text(text))
        return std::nullopt;
    asio::error_code error;
    // Text such as "1:2" passes the character checks and fails here, through the error code
    // instead of an exception.
    const asio::ip::address address = asio::ip::make_address(std::string(text), error);
    if (error)
        return std::nullopt;
    return address;
}

} // namespace scpi
