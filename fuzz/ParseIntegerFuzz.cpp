// Any text either parses to a value that survives a round trip through its
// decimal and "$" hexadecimal forms, or fails naming exactly the text given.
#include "text/ConversionError.h"
#include "text/ParseInteger.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::int32_t value = 0;
    try {
        value = text::ParseInteger(input);
    } catch (const text::ConversionError& e) {
        if (e.convertedText() != input)
            std::abort();
        // what() is a C string, so only a text without NUL shows whole in it.
        const bool shownWhole = input.find('\0') == std::string::npos;
        if (shownWhole && std::string(e.what()) != "'" + input + "' is not a valid integer value")
            std::abort();
        return 0;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "$%X", static_cast<unsigned>(value));
    if (text::ParseInteger(std::to_string(value)) != value || text::ParseInteger(hex) != value)
        std::abort();
    return 0;
}
