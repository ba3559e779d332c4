/*
 * Checks the conversions between text and numbers or bytes, both the values they give and the
 * messages they fail with. Inputs stand in tables, run as parameterized tests or in loops; where a
 * conversion must fail, returning normally is recorded as a failure and the caught error's text is
 * compared. A byte list reports its first bad token in the same wording as a bad integer, with "$"
 * put in front, so one helper builds the expected message for both.
 */
#include "text/ConversionError.h"
#include "text/HexText.h"
#include "text/ParseInteger.h"
#include "text/Trim.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using text::Bytes;

namespace {

// Inserts the text unchanged. A caller testing byte lists adds the "$" itself, and one whose text
// holds a NUL passes it through text::Shown first.
std::string ConversionMessage(const std::string& textGiven) {
    return "'" + textGiven + "' is not a valid integer value";
}

// An optional is needed because no number is free to stand for failure: even -1 is a proper
// result, that of "$FFFFFFFF".
struct IntegerCase {
    std::string text;
    std::optional<std::int32_t> value; // nullopt: must fail
};

class ParseIntegerTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ParseIntegerTest, ParsesOrFailsWithTheWholeText) {
    const auto& c = GetParam();
    if (c.value) {
        EXPECT_EQ(text::ParseInteger(c.text), *c.value) << '"' << c.text << '"';
        return;
    }
    try {
        text::ParseInteger(c.text);
        ADD_FAILURE() << '"' << c.text << "\" parsed but must fail";
    } catch (const text::ConversionError& e) {
        // The message quotes the text as it was given, blanks and signs included.
        EXPECT_EQ(e.what(), ConversionMessage(c.text));
    }
}

// Decimal input must fit a signed 32-bit integer, while hex fills the 32 bits as they are:
// 2147483648 fails, yet "$80000000" gives INT32_MIN. Leading zeros do not count toward the limit,
// so "$000000000012" is 18, but "$100000000" needs a 33rd bit and fails.
INSTANTIATE_TEST_SUITE_P(
    Grammar, ParseIntegerTest,
    ::testing::Values(
        // decimal, signs and limits
        IntegerCase{"0", 0}, IntegerCase{"007", 7}, IntegerCase{"+12", 12},
        IntegerCase{"-2147483648", INT32_MIN}, IntegerCase{"2147483647", INT32_MAX},
        IntegerCase{"2147483648", std::nullopt}, IntegerCase{"-2147483649", std::nullopt},
        IntegerCase{"99999999999999999999", std::nullopt},
        // only code-32 blanks lead; nothing trails
        IntegerCase{" 12", 12}, IntegerCase{"   -5", -5}, IntegerCase{"12 ", std::nullopt},
        IntegerCase{"\t12", std::nullopt}, IntegerCase{"", std::nullopt},
        IntegerCase{"   ", std::nullopt},
        // the five hex prefixes, either case of digits
        IntegerCase{"$c6", 198}, IntegerCase{"$C6", 198}, IntegerCase{"x1F", 31},
        IntegerCase{"X1f", 31}, IntegerCase{"0x1F", 31}, IntegerCase{"0X1F", 31},
        IntegerCase{"$FFFFFFFF", -1}, IntegerCase{"$80000000", INT32_MIN},
        IntegerCase{"$000000000012", 0x12}, IntegerCase{"$100000000", std::nullopt},
        // a hex field whose text already has a prefix, or a leading blank
        IntegerCase{"$$c6", std::nullopt}, IntegerCase{"$ 16", std::nullopt},
        IntegerCase{"$0x10", std::nullopt},
        // signs and prefixes do not mix; bare signs and prefixes have no digits
        IntegerCase{"-$10", std::nullopt}, IntegerCase{"$-1", std::nullopt},
        IntegerCase{"+-1", std::nullopt}, IntegerCase{"-", std::nullopt},
        IntegerCase{"$", std::nullopt}, IntegerCase{"0x", std::nullopt},
        IntegerCase{"1e3", std::nullopt}));

struct BytesCase {
    std::string text;
    Bytes bytes;
};

class HexTextToBytesTest : public ::testing::TestWithParam<BytesCase> {};

TEST_P(HexTextToBytesTest, SplitsAndKeepsTheLowByte) {
    EXPECT_EQ(text::HexTextToBytes(GetParam().text), GetParam().bytes);
}

// Blanks, commas, carriage returns and line feeds separate, and any run of them counts as one, so
// a text of separators alone gives no bytes. A token may be longer than a byte: "1FF" is 0x1FF, of
// which 0xFF is kept.
INSTANTIATE_TEST_SUITE_P(
    Separators, HexTextToBytesTest,
    ::testing::Values(BytesCase{"01,02 , 03", {1, 2, 3}}, BytesCase{", , ,", {}}, BytesCase{"", {}},
                      BytesCase{"  \r\n\n\r", {}}, BytesCase{"a\rb\nc\r\nd", {0xA, 0xB, 0xC, 0xD}},
                      BytesCase{"1FF 00000001", {0xFF, 0x01}}, BytesCase{"0000000000AB", {0xAB}},
                      BytesCase{" 00 00 87 13 88 13 64 00 1E",
                                {0x00, 0x00, 0x87, 0x13, 0x88, 0x13, 0x64, 0x00, 0x1E}}));

TEST(HexTextToBytesErrors, FirstFailingTokenNamesTheMessage) {
    // The added "$" explains the doubled prefix in "$$10" and why "0x10" fails here though it is a
    // valid integer. A tab does not separate, so "12\t34" is one token. With "qq,rr" only the
    // first bad token is named.
    const std::pair<std::string, std::string> cases[] = {
        {"1 2 zz 3", "$zz"}, {"0x10", "$0x10"},     {"$10", "$$10"},
        {"-1", "$-1"},       {"12\t34", "$12\t34"}, {"1 123456789", "$123456789"},
        {"qq,rr", "$qq"},
    };
    for (const auto& [input, token] : cases) {
        try {
            text::HexTextToBytes(input);
            ADD_FAILURE() << '"' << input << "\" converted but must fail";
        } catch (const text::ConversionError& e) {
            EXPECT_EQ(e.what(), ConversionMessage(token)) << input;
        }
    }
}

// Two digits and a separator convert in one step; every other shape goes a
// character at a time. Where the two meet, the rules must not change.
TEST(HexTextToBytes, TwoDigitTokensBesideOtherShapes) {
    // In the third row "CDE" begins like a two-digit token but is 0xCDE, giving DE; "F" gives 0F
    // and "0012" gives 12.
    const std::pair<std::string, Bytes> converted[] = {
        {"AB", {0xAB}},
        {"AB ", {0xAB}},
        {"AB CDE F 0012 34", {0xAB, 0xDE, 0x0F, 0x12, 0x34}},
        {"ab,cd\r\nEF\n", {0xAB, 0xCD, 0xEF}},
    };
    for (const auto& [input, bytes] : converted)
        EXPECT_EQ(text::HexTextToBytes(input), bytes) << input;

    // "01\x80" and "01\t" start with two good digits, but what follows is no separator and so
    // belongs to the token. "12345678" still fits 32 bits and converts; the nine digits after it
    // do not.
    const std::pair<std::string, std::string> failing[] = {
        {"AB G0 CD", "$G0"},
        {"AB 0G CD", "$0G"},
        {"AB 01\x80", "$01\x80"},
        {"AB 01\t ", "$01\t"},
        {"AB 12345678 123456789", "$123456789"},
    };
    for (const auto& [input, token] : failing) {
        try {
            text::HexTextToBytes(input);
            ADD_FAILURE() << '"' << input << "\" converted but must fail";
        } catch (const text::ConversionError& e) {
            EXPECT_EQ(e.what(), ConversionMessage(token)) << input;
        }
    }
}

// A NUL is no end of the text: a byte list, a number or a device setting
// holding one fails, and its message shows the NUL as "\0" so that nothing
// after it is lost where the message becomes a C string.
TEST(NulBytes, AreErrorsShownWhole) {
    using namespace std::string_literals;
    // The s suffix keeps each literal's full length, so the NUL and what follows it are part of
    // the input. In the third row the NUL alone is the token.
    const std::pair<std::string, std::string> byteLists[] = {
        {"01 02 09\0 zz"s, "'$09\\0' is not a valid integer value"},
        {"AB\0CD zz"s, "'$AB\\0CD' is not a valid integer value"},
        {"12 \0"s, "'$\\0' is not a valid integer value"},
        {"12 34\0"s, "'$34\\0' is not a valid integer value"},
    };
    for (const auto& [input, message] : byteLists) {
        try {
            text::HexTextToBytes(input);
            ADD_FAILURE() << text::Shown(input) << " converted but must fail";
        } catch (const text::ConversionError& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // "\000" takes three octal digits at most, so the last text is "1", a NUL and "2".
    for (const std::string& number : {"1\0"s, "$1\0"s, "\0"s, "1\0002"s}) {
        try {
            text::ParseInteger(number);
            ADD_FAILURE() << text::Shown(number) << " parsed but must fail";
        } catch (const text::ConversionError& e) {
            EXPECT_EQ(e.what(), ConversionMessage(text::Shown(number)));
            // Only the message escapes the NUL; the error also keeps the text exactly as it was
            // given.
            EXPECT_EQ(e.convertedText(), number);
        }
    }
    EXPECT_NO_THROW(text::RefuseNulBytes("usb:1d50:6018"));
    // The inner handler checks the exact type and message, then throws on, so that the outer check
    // proves the error can also be caught as a ConversionError. If nothing were thrown, the outer
    // check would fail.
    EXPECT_THROW(
        {
            try {
                text::RefuseNulBytes("sim\0garbage"s);
            } catch (const text::NulByteError& e) {
                EXPECT_STREQ(e.what(), "'sim\\0garbage' holds a NUL byte");
                throw;
            }
        },
        text::ConversionError);
}

TEST(BytesToHexText, LeadingBlankUppercaseAndRoundTrip) {
    EXPECT_EQ(text::BytesToHexText({0x00, 0xAB, 0x0F}), " 00 AB 0F");
    EXPECT_EQ(text::BytesToHexText({}), "");
    EXPECT_EQ(text::Trim(text::BytesToHexText({0x00, 0xAB, 0x0F})), "00 AB 0F");

    // Every byte value goes to text and back. The leading blank does no harm, as it is only a
    // separator to the reader.
    Bytes all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(text::HexTextToBytes(text::BytesToHexText(all)), all);
}

TEST(HexDigitsAndCountText, UppercaseAtLeastTwoDigits) {
    EXPECT_EQ(text::BytesToHexText({0x09, 0x0A, 0xF0}), " 09 0A F0");
    // The count is written in hex, padded to two digits but never cut to them: 22 is 16 and 300 is
    // 12C.
    EXPECT_EQ(text::CountText(0), "00");
    EXPECT_EQ(text::CountText(9), "09");
    EXPECT_EQ(text::CountText(22), "16");
    EXPECT_EQ(text::CountText(300), "12C");
}

// Only the ends are trimmed. Where char is signed, 0xE9 is negative, and a plain comparison with
// the blank would take it for a control code.
TEST(Trim, RemovesControlCodesAndBlanksOnly) {
    EXPECT_EQ(text::Trim("\t \x01 abc \r\n"), "abc");
    EXPECT_EQ(text::Trim(" \r\n"), "");
    // bytes from 128 up are text, not control codes
    EXPECT_EQ(text::Trim("\xE9 x \xE9"), "\xE9 x \xE9");
}

TEST(HexTextToBytes, LargePasteConvertsInOnePass) {
    // Tokens are preceded in turn by one blank and by a comma with a line break, so runs of
    // separators are covered too. The exact count shows that none was lost or added.
    std::string pasted;
    for (int i = 0; i < 100000; ++i)
        pasted += (i % 2 ? ",\r\n" : " ") + std::string("A5");
    const Bytes bytes = text::HexTextToBytes(pasted);
    ASSERT_EQ(bytes.size(), 100000u);
    EXPECT_EQ(bytes.front(), 0xA5);
    EXPECT_EQ(bytes.back(), 0xA5);
}

} // namespace
