/*
 * Turns the text of one message into a list of commands, each with its header words, query mark
 * and parameters, without looking up whether such a command exists. ParseMessage runs a
 * MessageParser over the text once: Parse loops over the commands between ";", and ParseCommand
 * reads a header before handing the rest to ParseParameters. The parse methods share one cursor,
 * pos_, and return nullopt on success. The first error ends the parse and is returned beside the
 * commands read before it.
 */
#include "scpi/Parser.h"

#include <cctype>
#include <charconv>

namespace scpi {

namespace {

bool IsBlank(char c) {
    // CR too: a client ending its lines with CR LF sends it before the terminator.
    return c == ' ' || c == '\t' || c == '\r';
}

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class MessageParser {
public:
    explicit MessageParser(std::string_view text) : text_(text) {}

    ParsedMessage Parse() {
        ParsedMessage message;
        SkipBlanks();
        if (AtEnd())
            return message;
        for (;;) {
            ParsedCommand command;
            if (auto error = ParseCommand(command)) {
                message.error = std::move(error);
                return message;
            }
            message.commands.push_back(std::move(command));
            SkipBlanks();
            if (AtEnd())
                return message;
            if (Peek() != ';') {
                message.error = Fail("expected ';' or the end of the message");
                return message;
            }
            ++pos_;
            SkipBlanks();
            if (AtEnd()) // a trailing ";", as many drivers send
                return message;
        }
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return text_[pos_]; }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(Peek()))
            ++pos_;
    }

    // pos_ counts from 0 and the text from 1: in "DAC2 5 6" the 6 that lacks a comma before it
    // sits at pos_ 7 and is reported at character 8.
    Error Fail(const std::string& why) const {
        return MakeError(SyntaxError, why + " at character " + std::to_string(pos_ + 1));
    }

    std::optional<Error> ParseCommand(ParsedCommand& command) {
        // A common command has exactly one word, so "*RST:X" stops at the ':' as unexpected in the
        // header.
        if (Peek() == '*') {
            command.common = true;
            ++pos_;
            Mnemonic mnemonic;
            if (auto error = ParseMnemonic(mnemonic))
                return error;
            command.header.push_back(std::move(mnemonic));
        } else {
            if (Peek() == ':') {
                command.fromRoot = true;
                ++pos_;
            }
            for (;;) {
                Mnemonic mnemonic;
                if (auto error = ParseMnemonic(mnemonic))
                    return error;
                command.header.push_back(std::move(mnemonic));
                if (AtEnd() || Peek() != ':')
                    break;
                ++pos_;
            }
        }
        if (!AtEnd() && Peek() == '?') {
            command.query = true;
            ++pos_;
        }
        if (AtEnd() || Peek() == ';')
            return std::nullopt;
        if (!IsBlank(Peek()))
            return Fail("unexpected '" + Printable(Peek()) + "' in the header");
        SkipBlanks();
        if (AtEnd() || Peek() == ';')
            return std::nullopt;
        return ParseParameters(command.parameters);
    }

    std::optional<Error> ParseMnemonic(Mnemonic& mnemonic) {
        if (AtEnd() || !IsLetter(Peek()))
            return Fail("a header word must start with a letter");
        const std::size_t start = pos_;
        while (!AtEnd() && (IsLetter(Peek()) || IsDigit(Peek()) || Peek() == '_'))
            ++pos_;
        std::string_view word = text_.substr(start, pos_ - start);
        // Digits are taken off the end only: "DAC2" gives DAC and 2, "A1B2" gives A1B and 2. The
        // first character is a letter, so the name is never left empty.
        std::size_t digits = word.size();
        while (digits > 0 && IsDigit(word[digits - 1]))
            --digits;
        mnemonic.name = std::string(word.substr(0, digits));
        if (digits < word.size()) {
            const std::string_view number = word.substr(digits);
            unsigned value = 0;
            const auto [end, ec] =
                std::from_chars(number.data(), number.data() + number.size(), value);
            // A number too long to be any suffix still names no node; keep it out of range.
            mnemonic.number = ec == std::errc() ? value : ~0u;
        }
        return std::nullopt;
    }

    std::optional<Error> ParseParameters(std::vector<Parameter>& parameters) {
        for (;;) {
            // "1,,3" fails here with one parameter stored, hence "empty parameter 2"; a comma at
            // the end of the command fails the same way.
            if (AtEnd() || Peek() == ',' || Peek() == ';')
                return MakeError(MissingParameter,
                                 "empty parameter " + std::to_string(parameters.size() + 1));
            Parameter parameter;
            if (auto error = ParseParameter(parameter))
                return error;
            parameters.push_back(std::move(parameter));
            SkipBlanks();
            if (AtEnd() || Peek() == ';')
                return std::nullopt;
            if (Peek() != ',')
                return Fail("expected ',' between parameters");
            ++pos_;
            SkipBlanks();
        }
    }

    std::optional<Error> ParseParameter(Parameter& parameter) {
        const char c = Peek();
        if (c == '"' || c == '\'')
            return ParseString(parameter);
        // Only '#' with a digit behind it opens a block; "#H1F" goes on as a token.
        if (c == '#' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))
            return ParseBlock(parameter);
        const std::size_t start = pos_;
        // The caller has ruled out a blank, ',' and ';' here, so the token has at least one
        // character. A quote ends it too, and ParseParameters then asks for the missing comma.
        while (!AtEnd() && !IsBlank(Peek()) && Peek() != ',' && Peek() != ';' && Peek() != '"' &&
               Peek() != '\'')
            ++pos_;
        parameter.kind = Parameter::Kind::Token;
        parameter.text = std::string(text_.substr(start, pos_ - start));
        return std::nullopt;
    }

    std::optional<Error> ParseString(Parameter& parameter) {
        const char quote = Peek();
        ++pos_;
        parameter.kind = Parameter::Kind::String;
        for (;;) {
            if (AtEnd())
                return Fail("the string has no closing quote");
            const char c = Peek();
            ++pos_;
            if (c == quote) {
                // A doubled quote stands for one: 'it''s' gives it's. The other kind of quote is
                // ordinary text inside the string, and so are ',' and ';'.
                if (!AtEnd() && Peek() == quote) {
                    parameter.text += quote;
                    ++pos_;
                    continue;
                }
                return std::nullopt;
            }
            parameter.text += c;
        }
    }

    // Reads "#<digits><length><bytes>": in "#15hello" one digit says that the length is 5, and
    // hello becomes the text. The bytes are copied by count, so ';', quotes and blanks among them
    // end nothing.
    std::optional<Error> ParseBlock(Parameter& parameter) {
        ++pos_; // '#'
        const int digits = Peek() - '0';
        ++pos_;
        if (digits == 0)
            return MakeError(InvalidBlockData, "give the block's length: #<digits><length>");
        if (text_.size() - pos_ < static_cast<std::size_t>(digits))
            return MakeError(InvalidBlockData, "the block's length is cut short");
        // At most nine digits follow, so the length stays below 1,000,000,000 and cannot overflow
        // a 32-bit size_t.
        std::size_t length = 0;
        for (int i = 0; i < digits; ++i, ++pos_) {
            if (!IsDigit(Peek()))
                return MakeError(InvalidBlockData, "the block's length is not a number");
            length = length * 10 + static_cast<std::size_t>(Peek() - '0');
        }
        if (text_.size() - pos_ < length)
            return MakeError(InvalidBlockData, "the block holds fewer bytes than its length says");
        parameter.kind = Parameter::Kind::Block;
        parameter.text = std::string(text_.substr(pos_, length));
        pos_ += length;
        return std::nullopt;
    }

    static std::string Printable(char c) {
        // isprint is undefined for a negative char, hence the cast; byte 0x1F comes out as \x1F
        // from its two halves, 1 and 15.
        if (std::isprint(static_cast<unsigned char>(c)))
            return std::string(1, c);
        static const char hex[] = "0123456789ABCDEF";
        const auto byte = static_cast<unsigned char>(c);
        return std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
    }

    // Only a view: the message has to stay in place while Parse runs. Names and parameter texts
    // are copied out as strings, so the result does not depend on it afterwards.
    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace

ParsedMessage ParseMessage(std::string_view message) {
    return MessageParser(message).Parse();
}

// Rebuilt from the parsed parts, without parameters: "DAC02:RAMP? 1" gives "DAC2:RAMP?", the
// suffix having become a number.
std::string HeaderText(const ParsedCommand& command) {
    std::string out = command.common ? "*" : (command.fromRoot ? ":" : "");
    for (std::size_t i = 0; i < command.header.size(); ++i) {
        if (i > 0)
            out += ':';
        out += command.header[i].name;
        if (command.header[i].number)
            out += std::to_string(*command.header[i].number);
    }
    return command.query ? out + "?" : out;
}

} // namespace scpi
