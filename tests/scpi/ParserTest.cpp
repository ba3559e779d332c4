// The SCPI parser as a table: what each program message parses into, or
// which error stops it.
#include "scpi/Parser.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using scpi::ParseMessage;
using Kind = scpi::Parameter::Kind;

struct Case {
    std::string message;
    // Each command as "HEADER|kind:text|kind:text", kinds t, s, b.
    std::vector<std::string> commands;
    int error = 0;
};

// The message in the test's name, its bytes outside printable ASCII escaped.
void PrintTo(const Case& c, std::ostream* out) {
    for (const unsigned char byte : c.message) {
        if (byte >= 0x20 && byte < 0x7F)
            *out << byte;
        else
            *out << "\\x"
                 << "0123456789ABCDEF"[byte >> 4] << "0123456789ABCDEF"[byte & 15];
    }
}

std::string Describe(const scpi::ParsedCommand& command) {
    std::string out = scpi::HeaderText(command);
    for (const auto& p : command.parameters)
        out += std::string("|") +
               (p.kind == Kind::Token    ? "t"
                : p.kind == Kind::String ? "s"
                                         : "b") +
               ":" + p.text;
    return out;
}

class ParserTable : public ::testing::TestWithParam<Case> {};

TEST_P(ParserTable, ParsesOrStopsAtTheFirstError) {
    const Case& c = GetParam();
    const scpi::ParsedMessage parsed = ParseMessage(c.message);
    std::vector<std::string> got;
    for (const auto& command : parsed.commands)
        got.push_back(Describe(command));
    EXPECT_EQ(got, c.commands);
    EXPECT_EQ(parsed.error ? parsed.error->code : 0, c.error)
        << (parsed.error ? parsed.error->description : "");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ParserTable,
    ::testing::Values(
        Case{"", {}}, Case{"  \t\r", {}}, Case{"*IDN?", {"*IDN?"}}, Case{"*ese 32", {"*ese|t:32"}},
        Case{"DAC0:RAMP:AMPL 2000", {"DAC0:RAMP:AMPL|t:2000"}},
        Case{":dac2:ramp:bias?", {":dac2:ramp:bias?"}},
        // Chained, relative and from the root, blanks around parameters.
        Case{"DAC1:RAMP:BIAS 1 ; AMPL 2;:TICK 2500\r",
             {"DAC1:RAMP:BIAS|t:1", "AMPL|t:2", ":TICK|t:2500"}},
        Case{"DAC1:RAMP 1, 2 ,3,$4,#H1F", {"DAC1:RAMP|t:1|t:2|t:3|t:$4|t:#H1F"}},
        // Strings in either quote, doubled quotes inside; ";" and "#" inside are text.
        Case{R"(VEND:WRIT 0,0,"01 ""a0"";#5")", {R"(VEND:WRIT|t:0|t:0|s:01 "a0";#5)"}},
        Case{"VEND:WRIT 0,0,'it''s'", {"VEND:WRIT|t:0|t:0|s:it's"}},
        // A block holds any bytes, a line feed and ";" included.
        Case{std::string("VEND:WRIT 0,0,#14a\n;\0;*IDN?", 27),
             {std::string("VEND:WRIT|t:0|t:0|b:a\n;\0", 24), "*IDN?"}},
        Case{"VEND:WRIT 0,0,#10", {"VEND:WRIT|t:0|t:0|b:"}},
        Case{"DAC99999999999:STOP", {"DAC4294967295:STOP"}},
        // Errors: the commands before the error parsed.
        Case{"*IDN?;", {"*IDN?"}}, Case{"*IDN?; ", {"*IDN?"}},
        Case{";*IDN?", {}, scpi::SyntaxError}, Case{"DAC0:RAMP:BIAS=5", {}, scpi::SyntaxError},
        Case{"DAC0::STOP", {}, scpi::SyntaxError}, Case{"DAC0: STOP", {}, scpi::SyntaxError},
        Case{"0DAC:STOP", {}, scpi::SyntaxError}, Case{"*", {}, scpi::SyntaxError},
        Case{"TICK 1 2", {}, scpi::SyntaxError},
        Case{"*IDN?;VEND:WRIT 0,0,\"open", {"*IDN?"}, scpi::SyntaxError},
        Case{"TICK 1,,2", {}, scpi::MissingParameter}, Case{"TICK 1,", {}, scpi::MissingParameter},
        Case{"VEND:WRIT 0,0,#0abc", {}, scpi::InvalidBlockData},
        Case{"VEND:WRIT 0,0,#3", {}, scpi::InvalidBlockData},
        Case{"VEND:WRIT 0,0,#2x1", {}, scpi::InvalidBlockData},
        Case{"VEND:WRIT 0,0,#15abc", {}, scpi::InvalidBlockData},
        Case{std::string("\xff\x00garbage", 9), {}, scpi::SyntaxError}));

} // namespace
