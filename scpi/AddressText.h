#pragma once

#include <asio/ip/address.hpp>

#include <optional>
#include <string_view>

namespace scpi {

// An IPv4 address as four decimal parts (0 to 255, no leading zeros) or an
// IPv6 address in its text form. Checked here before Asio sees the text:
// on Windows Asio parses through the system, which reads "127.1" and
// "0177.0.0.1" as 127.0.0.1, and an address must mean the same everywhere.
std::optional<asio::ip::address> ParseAddressText(std::string_view text);

} // namespace scpi
