#pragma once

// The command tree and how a parsed header finds its node in it: long and
// short forms ("AMPLitude" is AMPL or AMPLITUDE, in any case), numbered
// nodes ("DAC<n>"), and the current path that a header without a leading
// ":" continues from after a ";".

#include "scpi/Error.h"
#include "scpi/Parser.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

namespace scpi {

class Session;
struct Step;

// A command as a handler gets it: its parameters, and the number of the
// numbered node on its path ("DAC2:RAMP:BIAS 5" gives 2).
struct Call {
    const ParsedCommand& command;
    std::optional<unsigned> number;
};
using Handler = Step (*)(Session& session, const Call& call);

struct Form {
    Handler handler = nullptr; // null: this form does not exist
    std::uint8_t minParameters = 0;
    std::uint8_t maxParameters = 0;
};

struct Node {
    // Capitals are the short form, the whole word the long form: "AMPLitude".
    const char* name;
    bool numbered = false;
    Form set{};
    Form query{};
    std::vector<Node> children{};
    // How many a numbered node has: DAC0 to DAC2 is 3.
    unsigned count = 0;
};

// Where a header resolved to: the form to run, and the path that later
// headers in the same message continue from.
struct Resolved {
    const Form* form = nullptr;
    std::optional<unsigned> number;
};

// The current path: the nodes above the last command, with their numbers.
struct PathStep {
    const Node* node;
    std::optional<unsigned> number;
};
using Path = std::vector<PathStep>;

class CommandTree {
public:
    CommandTree(std::vector<Node> commonCommands, Node root);

    // Resolves `command` from `path` (then from the root when that fails,
    // as many instruments forgive), checking its parameter count. On success
    // `path` becomes the path for the next header of the message.
    std::variant<Resolved, Error> Resolve(const ParsedCommand& command, Path& path) const;

    const Node& root() const { return root_; }
    const std::vector<Node>& commonCommands() const { return common_; }

private:
    std::vector<Node> common_;
    Node root_;
};

// Whether a typed mnemonic names the node: its short or long form, in any case.
bool Matches(std::string_view typed, const char* name);

} // namespace scpi
