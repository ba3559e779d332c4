#pragma once

// The syntax of one SCPI program message (one line a client sent, its
// terminator removed): commands chained by ";", each a header of mnemonics
// joined by ":" (or a common command "*XXX"), "?" for a query, and
// parameters after white space, separated by ",". Parameters are tokens
// (numbers, words), strings in double or single quotes (a doubled quote
// stands for itself) or IEEE 488.2 definite-length blocks "#<n><length><bytes>".
// Nothing here knows the command tree: that resolves the headers.

#include "scpi/Error.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scpi {

struct Mnemonic {
    std::string name;               // as typed, without its number
    std::optional<unsigned> number; // "DAC2" -> DAC and 2
    bool operator==(const Mnemonic&) const = default;
};

struct Parameter {
    enum class Kind { Token, String, Block } kind = Kind::Token;
    std::string text; // the token, the string's characters, or the block's bytes
    bool operator==(const Parameter&) const = default;
};

struct ParsedCommand {
    bool common = false;   // "*IDN?": the mnemonic is "IDN"
    bool fromRoot = false; // the header began with ":"
    std::vector<Mnemonic> header;
    bool query = false;
    std::vector<Parameter> parameters;
    bool operator==(const ParsedCommand&) const = default;
};

struct ParsedMessage {
    std::vector<ParsedCommand> commands;
    // The first syntax error; the commands before it parsed, the rest did not.
    std::optional<Error> error;
};

// Parses a whole program message. An empty message (or white space only) has
// no commands and no error.
ParsedMessage ParseMessage(std::string_view message);

// The header as it was typed, for error messages: "DAC0:RAMP:BIAS?".
std::string HeaderText(const ParsedCommand& command);

} // namespace scpi
