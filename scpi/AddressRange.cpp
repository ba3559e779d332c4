#include "scpi/AddressRange.h"

#include "AddressText.h"

#include <charconv>

namespace scpi {

namespace {

asio::ip::address Unmapped(const asio::ip::address& address) {
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

// Compares whole bytes from the front, then the high bits of the last one. Zero bits match
// everything.
template <typename Bytes> bool SamePrefix(const Bytes& a, const Bytes& b, unsigned bits) {
    for (std::size_t i = 0; i < a.size() && bits > 0; ++i) {
        const unsigned take = bits >= 8 ? 8 : bits;
        // For /20 the third byte has take = 4: 0xFF << 4 is 0xFF0, which the cast cuts to 0xF0.
        const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
        if ((a[i] & mask) != (b[i] & mask))
            return false;
        bits -= take;
    }
    return true;
}

} // namespace

bool AddressRange::Contains(const asio::ip::address& address) const {
    const asio::ip::address a = Unmapped(address);
    // Families never match each other, and past this check the to_v4 and to_v6 conversions cannot
    // throw.
    if (a.is_v4() != network.is_v4())
        return false;
    if (a.is_v4())
        return SamePrefix(a.to_v4().to_bytes(), network.to_v4().to_bytes(), prefixLength);
    return SamePrefix(a.to_v6().to_bytes(), network.to_v6().to_bytes(), prefixLength);
}

std::optional<AddressRange> ParseAddressRange(const std::string& text, std::string& why) {
    // Without a slash this is npos, and the substr below then takes the whole text.
    const std::size_t slash = text.find('/');
    const auto parsed = ParseAddressText(std::string_view(text).substr(0, slash));
    if (!parsed) {
        why = "'" + text + "' is not an address range; write it as 192.0.2.0/24 or 2001:db8::/32";
        return std::nullopt;
    }
    const asio::ip::address& address = *parsed;
    // A bare address is a range of one host, so the prefix starts at full width.
    const unsigned bits = address.is_v4() ? 32 : 128;
    AddressRange range{address, bits};
    if (slash != std::string::npos) {
        const std::string prefix = text.substr(slash + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(prefix.data(), prefix.data() + prefix.size(), value);
        // from_chars stops at the first non-digit without an error, so only the `end` check
        // rejects "24x".
        if (prefix.empty() || ec != std::errc() || end != prefix.data() + prefix.size() ||
            value > bits) {
            why = "'" + text + "' has no valid prefix length; use /0 to /" + std::to_string(bits);
            return std::nullopt;
        }
        range.prefixLength = value;
    }
    // An IPv4-mapped range is the IPv4 range it maps, with the prefix it has there.
    if (range.network.is_v6() && range.network.to_v6().is_v4_mapped() && range.prefixLength >= 96)
        return AddressRange{Unmapped(range.network), range.prefixLength - 96};
    return range;
}

std::optional<asio::ip::tcp::endpoint> ParseListenAddress(const std::string& text,
                                                          std::string& why) {
    // Set before the checks so that each early return carries it; cleared on success.
    why = "'" + text + "' is not ADDRESS:PORT; write 192.0.2.1:5025 or [2001:db8::1]:5025";
    // The last colon, since an IPv6 address has its own: "[2001:db8::1]:5025" splits into
    // "[2001:db8::1]" and "5025".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string host = text.substr(0, colon);
    const std::string port = text.substr(colon + 1);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    else if (host.find(':') != std::string::npos)
        return std::nullopt; // an IPv6 address needs its brackets
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The upper bound keeps the cast to unsigned short below lossless; port 0 passes.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || number > 65535)
        return std::nullopt;
    const auto address = ParseAddressText(host);
    if (!address)
        return std::nullopt;
    why.clear();
    // Sockets listen IPv6-only, where a mapped address cannot be bound: it
    // means the IPv4 address it maps.
    return asio::ip::tcp::endpoint(Unmapped(*address), static_cast<unsigned short>(number));
}

std::vector<AddressRange> LoopbackRanges() {
    return {{asio::ip::make_address("127.0.0.0"), 8}, {asio::ip::make_address("::1"), 128}};
}

bool IsLoopback(const asio::ip::address& address) {
    return Unmapped(address).is_loopback();
}

std::string EndpointText(const asio::ip::tcp::endpoint& endpoint) {
    const asio::ip::address address = Unmapped(endpoint.address());
    std::string text = address.to_string();
    if (address.is_v6()) {
        // Appended piece by piece: GCC 12 sees a false overlap in "[" + text.
        text.insert(text.begin(), '[');
        text.push_back(']');
    }
    text.push_back(':');
    text.append(std::to_string(endpoint.port()));
    return text;
}

} // namespace scpi
