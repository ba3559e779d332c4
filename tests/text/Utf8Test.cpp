#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

TEST(Utf8Test, EachLengthAtItsBounds) {
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFD, "\xEF\xBF\xBD"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [c, bytes] : cases) {
        std::string out = "x";
        text::AppendUtf8(out, c);
        EXPECT_EQ(out, "x" + bytes) << std::hex << static_cast<unsigned>(c);
    }
}

std::string FromUtf16le(const std::vector<unsigned char>& units) {
    return text::Utf8FromUtf16le(units.data(), units.size());
}

TEST(Utf8Test, Utf16leSurrogatesJoinedOrReplaced) {
    // "Aé€" and U+1F600 as a surrogate pair.
    EXPECT_EQ(FromUtf16le({'A', 0, 0xE9, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}),
              "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A high surrogate last, one before a non-surrogate, and a lone low one.
    EXPECT_EQ(FromUtf16le({0x3D, 0xD8}), "\xEF\xBF\xBD");
    EXPECT_EQ(FromUtf16le({0x3D, 0xD8, 'B', 0}), "\xEF\xBF\xBD"
                                                 "B");
    EXPECT_EQ(FromUtf16le({0x00, 0xDE, 'C', 0}), "\xEF\xBF\xBD"
                                                 "C");
    // An odd last byte is no unit; nothing at all is an empty text.
    EXPECT_EQ(FromUtf16le({'D', 0, 'E'}), "D");
    EXPECT_EQ(FromUtf16le({}), "");
}

} // namespace
