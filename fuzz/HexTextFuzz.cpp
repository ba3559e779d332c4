// Any bytes written as hex text read back as the same bytes, and any text
// either converts or fails naming "$" plus one of its tokens (a NUL in it
// shown as \0, so the message is not cut where a C string would end).
#include "text/ConversionError.h"
#include "text/HexText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const text::Bytes bytes(data, data + size);
    if (text::HexTextToBytes(text::BytesToHexText(bytes)) != bytes)
        std::abort();

    const std::string input(reinterpret_cast<const char*>(data), size);
    try {
        text::HexTextToBytes(input);
    } catch (const text::ConversionError& e) {
        const std::string& converted = e.convertedText();
        if (converted.empty() || converted[0] != '$' ||
            input.find(converted.substr(1)) == std::string::npos ||
            std::string(e.what()) !=
                "'" + text::Shown(converted) + "' is not a valid integer value")
            std::abort();
    }
    return 0;
}
