/*
 * Finds the form, query or set, that a parsed command header names, and checks its parameter
 * count. Common commands are looked up in a flat list; other headers are walked down the node tree
 * by Walk. The caller's Path carries the position from one header to the next, so a later header
 * can continue beside the earlier one. Paths and results hold pointers into the tree, which must
 * outlive them.
 */
#include "scpi/CommandTree.h"

#include <cctype>
#include <cstring>

namespace scpi {

namespace {

bool SameLetters(std::string_view typed, std::string_view name) {
    if (typed.size() != name.size())
        return false;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // The casts matter: toupper is undefined for negative char values, which bytes above 0x7F
        // can give.
        if (std::toupper(static_cast<unsigned char>(typed[i])) !=
            std::toupper(static_cast<unsigned char>(name[i])))
            return false;
    }
    return true;
}

// The first matching child wins, so order matters if two siblings share a form.
const Node* Child(const Node& node, const Mnemonic& mnemonic) {
    for (const Node& child : node.children) {
        if (Matches(mnemonic.name, child.name))
            return &child;
    }
    return nullptr;
}

// Walks the header from `start`; the path is filled on the way.
std::variant<Resolved, Error> Walk(const ParsedCommand& command, Path& path) {
    std::optional<unsigned> number;
    // A step kept from an earlier header still supplies its number: after a header under DAC2, the
    // next one beside it also gets 2. The innermost number wins.
    for (const PathStep& step : path) {
        if (step.number)
            number = step.number;
    }
    for (std::size_t i = 0; i < command.header.size(); ++i) {
        const Mnemonic& mnemonic = command.header[i];
        const Node* child = Child(*path.back().node, mnemonic);
        if (child == nullptr || (mnemonic.number && !child->numbered))
            return MakeError(UndefinedHeader, HeaderText(command));
        if (child->numbered) {
            // SCPI would take a bare "DAC" as DAC1; here the first is DAC0, so
            // guessing either way would drive the wrong output.
            if (!mnemonic.number) {
                const std::string name = child->name;
                return MakeError(UndefinedHeader, name + " needs its number, " + name + "0 to " +
                                                      name + std::to_string(child->count - 1) +
                                                      " (" + name + " alone is not " + name +
                                                      "1 here): " + HeaderText(command));
            }
            number = mnemonic.number;
        }
        path.push_back({child, mnemonic.number});
    }
    const Node& leaf = *path.back().node;
    // A node may have only one of the two forms; asking for the other is an undefined header.
    const Form& form = command.query ? leaf.query : leaf.set;
    if (form.handler == nullptr)
        return MakeError(UndefinedHeader, HeaderText(command));
    path.pop_back(); // the next header continues beside this one
    return Resolved{&form, number};
}

// Both bounds are inclusive; nullopt means the count fits.
std::optional<Error> CheckCount(const ParsedCommand& command, const Form& form) {
    const std::size_t count = command.parameters.size();
    if (count < form.minParameters)
        return MakeError(MissingParameter, HeaderText(command) + " takes " +
                                               std::to_string(form.minParameters) + " parameter" +
                                               (form.minParameters == 1 ? "" : "s"));
    if (count > form.maxParameters)
        return MakeError(ParameterNotAllowed,
                         HeaderText(command) + " takes " +
                             (form.maxParameters == 0
                                  ? std::string("none")
                                  : "at most " + std::to_string(form.maxParameters)));
    return std::nullopt;
}

} // namespace

// The short form is the part of the name before its first lowercase letter. For "VOLTage", "volt"
// and "VOLTAGE" match in any case, but "VOLTA" does not.
bool Matches(std::string_view typed, const char* name) {
    const std::string_view longForm(name);
    std::size_t shortLength = 0;
    while (shortLength < longForm.size() &&
           !std::islower(static_cast<unsigned char>(longForm[shortLength])))
        ++shortLength;
    return SameLetters(typed, longForm) || SameLetters(typed, longForm.substr(0, shortLength));
}

CommandTree::CommandTree(std::vector<Node> commonCommands, Node root)
    : common_(std::move(commonCommands)), root_(std::move(root)) {}

std::variant<Resolved, Error> CommandTree::Resolve(const ParsedCommand& command, Path& path) const {
    // Stands as the answer when no common command matches, or when the match lacks the form asked
    // for.
    std::variant<Resolved, Error> result = MakeError(UndefinedHeader, HeaderText(command));
    if (command.common) {
        for (const Node& node : common_) {
            // Common commands take no number, and they leave the path alone, so the next header
            // continues where it would have.
            if (command.header.front().number || !Matches(command.header.front().name, node.name))
                continue;
            const Form& form = command.query ? node.query : node.set;
            if (form.handler != nullptr)
                result = Resolved{&form, std::nullopt};
            break;
        }
    } else {
        if (command.fromRoot || path.empty())
            path = {{&root_, std::nullopt}};
        // Walk changes the path even when it fails, so it works on a copy.
        Path tried = path;
        result = Walk(command, tried);
        // A header that fails beside the previous one is tried again from the root. A path of size
        // 1 was already the root, so a second walk would change nothing.
        if (std::holds_alternative<Error>(result) && path.size() > 1) {
            tried = {{&root_, std::nullopt}};
            result = Walk(command, tried);
        }
        if (std::holds_alternative<Resolved>(result))
            path = std::move(tried);
    }
    // The path has already moved on here, so a wrong parameter count does not undo it.
    if (const auto* resolved = std::get_if<Resolved>(&result)) {
        if (auto error = CheckCount(command, *resolved->form))
            return *error;
    }
    return result;
}

} // namespace scpi
