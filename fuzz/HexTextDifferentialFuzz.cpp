// HexTextToBytes against a reference written plainly from the rules of a byte
// list: on any text both give the same bytes, or both fail with the same
// message. The reference takes the long way on purpose: it turns commas and
// blanks into line breaks, splits into lines, drops the empty ones and
// converts each line as "$" + line with ParseInteger. A NUL is kept: it ends
// nothing, so the token holding it fails.
#include "text/ConversionError.h"
#include "text/HexText.h"
#include "text/ParseInteger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace {

text::Bytes ReferenceHexTextToBytes(std::string_view text) {
    std::string lines(text);
    for (char& c : lines)
        if (c == ',' || c == ' ')
            c = '\r';

    std::vector<std::string> tokens;
    std::string line;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const char c = lines[i];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n')
            ++i; // CR LF is one line break
        tokens.push_back(line);
        line.clear();
    }
    tokens.push_back(line);
    std::erase(tokens, std::string());

    text::Bytes bytes;
    for (const std::string& token : tokens)
        bytes.push_back(static_cast<std::uint8_t>(text::ParseInteger("$" + token) & 0xFF));
    return bytes;
}

// The bytes, or the error's message and converted text.
using Outcome = std::variant<text::Bytes, std::pair<std::string, std::string>>;

template <class Convert> Outcome OutcomeOf(Convert convert, std::string_view input) {
    try {
        return convert(input);
    } catch (const text::ConversionError& e) {
        return std::pair<std::string, std::string>(e.what(), e.convertedText());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Outcome fast = OutcomeOf(text::HexTextToBytes, input);
    const Outcome reference = OutcomeOf(ReferenceHexTextToBytes, input);
    if (fast != reference) {
        std::fprintf(stderr, "HexTextToBytes and the reference differ (%s, reference %s)\n",
                     fast.index() == 0 ? "bytes" : "error",
                     reference.index() == 0 ? "bytes" : "error");
        std::abort();
    }
    return 0;
}
