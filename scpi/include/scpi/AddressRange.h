#pragma once

// Who may connect: address ranges written as CIDR ("192.0.2.0/24",
// "2001:db8::/32", or one address), and the addresses to listen on.

#include <asio/ip/address.hpp>
#include <asio/ip/tcp.hpp>

#include <optional>
#include <string>
#include <vector>

namespace scpi {

struct AddressRange {
    asio::ip::address network;
    unsigned prefixLength = 0;

    // An IPv4 client on an IPv6 socket arrives as ::ffff:a.b.c.d and is
    // matched as the IPv4 address it is.
    bool Contains(const asio::ip::address& address) const;
};

// "ADDRESS[/BITS]"; nullopt and why when it is malformed.
std::optional<AddressRange> ParseAddressRange(const std::string& text, std::string& why);

// "a.b.c.d:PORT" or "[v6]:PORT"; port 0 lets the system choose.
std::optional<asio::ip::tcp::endpoint> ParseListenAddress(const std::string& text,
                                                          std::string& why);

// What connects without --allow: this host only.
std::vector<AddressRange> LoopbackRanges();

bool IsLoopback(const asio::ip::address& address);

// "127.0.0.1:5025" or "[::1]:5025".
std::string EndpointText(const asio::ip::tcp::endpoint& endpoint);

} // namespace scpi
