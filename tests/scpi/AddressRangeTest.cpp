// Who may connect, and where the server may listen without --allow.
#include "scpi/AddressRange.h"
#include "scpi/Server.h"

#include <gtest/gtest.h>

namespace {

// Parses the range, then asks it about the address. A range that does not parse fails the test
// with the parser's reason, so an EXPECT_FALSE on the result cannot pass unnoticed because of a
// mistyped range. The address must be valid text, since make_address throws otherwise.
bool In(const std::string& range, const std::string& address) {
    std::string why;
    const auto parsed = scpi::ParseAddressRange(range, why);
    EXPECT_TRUE(parsed) << why;
    return parsed && parsed->Contains(asio::ip::make_address(address));
}

TEST(AddressRange, MatchesByPrefixAndTakesMappedIPv4AsIPv4) {
    EXPECT_TRUE(In("192.0.2.0/24", "192.0.2.77"));
    EXPECT_FALSE(In("192.0.2.0/24", "192.0.3.1"));
    EXPECT_TRUE(In("192.0.2.0/23", "192.0.3.1"));
    EXPECT_TRUE(In("127.0.0.2", "127.0.0.2"));
    EXPECT_FALSE(In("127.0.0.2/32", "127.0.0.3"));
    EXPECT_TRUE(In("0.0.0.0/0", "203.0.113.9"));
    EXPECT_TRUE(In("2001:db8::/32", "2001:db8:1::5"));
    EXPECT_FALSE(In("2001:db8::/32", "2001:db9::5"));
    EXPECT_TRUE(In("10.0.0.0/8", "::ffff:10.1.2.3"));
    // The IPv6 range of all addresses does not take in IPv4 clients; they need an IPv4 range or a
    // mapped one.
    EXPECT_FALSE(In("::/0", "10.1.2.3"));
    // A mapped range is its IPv4 range, whichever way the client arrives.
    EXPECT_TRUE(In("::ffff:127.0.0.0/104", "127.0.0.1"));
    EXPECT_TRUE(In("::ffff:127.0.0.0/104", "::ffff:127.255.0.1"));
    EXPECT_FALSE(In("::ffff:127.0.0.0/104", "128.0.0.1"));
    EXPECT_TRUE(In("::ffff:192.0.2.7", "192.0.2.7"));
}

TEST(AddressRange, RefusesMalformedRangesAndAddresses) {
    std::string why;
    // The prefix may be at most 32 for IPv4 and 128 for IPv6, and nothing may follow its digits.
    for (const char* bad :
         {"", "192.0.2.0/33", "192.0.2.0/", "192.0.2/24", "host/8", "::1/129", "10.0.0.0/8x"})
        EXPECT_FALSE(scpi::ParseAddressRange(bad, why)) << bad;
    // A port is required and must fit 16 bits, so 65536 is one too many. IPv6 needs brackets:
    // ::1:5025 is itself a valid address.
    for (const char* bad :
         {"127.0.0.1", "::1:5025", "[::1]5025", "127.0.0.1:65536", "localhost:5025", "127.0.0.1:"})
        EXPECT_FALSE(scpi::ParseListenAddress(bad, why)) << bad;
    const auto v6 = scpi::ParseListenAddress("[::1]:5025", why);
    ASSERT_TRUE(v6);
    EXPECT_EQ(scpi::EndpointText(*v6), "[::1]:5025");
    // Listening is IPv6-only, where a mapped address cannot be bound.
    const auto mapped = scpi::ParseListenAddress("[::ffff:127.0.0.1]:5025", why);
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(mapped->address().is_v4());
}

TEST(AddressRange, ListeningBeyondThisHostNeedsAllow) {
    std::string why;
    scpi::ServerOptions options;
    options.listen = {*scpi::ParseListenAddress("127.0.0.2:5025", why),
                      *scpi::ParseListenAddress("[::1]:5025", why)};
    EXPECT_EQ(scpi::CheckExposure(options), "");
    // One address beyond loopback is enough for a refusal, even beside two that are fine.
    options.listen.push_back(*scpi::ParseListenAddress("0.0.0.0:5025", why));
    EXPECT_NE(scpi::CheckExposure(options).find("--allow"), std::string::npos);
    options.allow = {*scpi::ParseAddressRange("192.0.2.0/24", why)};
    EXPECT_EQ(scpi::CheckExposure(options), "");
}

// Short, octal and hex IPv4 forms mean other addresses to
// some systems' parsers (Windows reads 127.1 and 0177.0.0.1 as 127.0.0.1):
// refused on every platform, so a command line means the same everywhere.
TEST(AddressRange, OnlyFourDecimalPartsOrIPv6Text) {
    std::string why;
    for (const char* bad :
         {"127.1:5025", "0177.0.0.1:5025", "0x7f.0.0.1:5025", "127.0.0.01:5025", "1.2.3.4.5:5025",
          "2130706433:5025", "[::ffff:127.1]:5025", " 127.0.0.1:5025", "[fe80::1%]:5025"})
        EXPECT_FALSE(scpi::ParseListenAddress(bad, why)) << bad;
    // Ranges follow the same rule: 010 would be 8 read as octal and 10 read as decimal.
    for (const char* bad : {"127.1/8", "010.0.0.0/8", "0x0a.0.0.0/8"})
        EXPECT_FALSE(scpi::ParseAddressRange(bad, why)) << bad;
    // Uppercase hex digits are fine, and so is a zone after %, as long as it is not empty as in
    // the list above.
    for (const char* good : {"0.0.0.0:5025", "255.255.255.255:1", "[::]:5025",
                             "[::ffff:10.1.2.3]:5025", "[2001:DB8::1]:1", "[fe80::1%1]:5025"})
        EXPECT_TRUE(scpi::ParseListenAddress(good, why)) << good;
}

} // namespace
