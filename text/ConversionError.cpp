/*
 * Builds the errors for text that is no valid integer or holds a NUL byte. The message quotes the
 * text with NULs made visible, while text_ receives it unescaped.
 */
#include "text/ConversionError.h"

namespace text {

namespace {
std::string MessageFor(std::string_view convertedText) {
    return "'" + Shown(convertedText) + "' is not a valid integer value";
}
} // namespace

std::string Shown(std::string_view text) {
    std::string shown;
    shown.reserve(text.size() + 2);
    for (char c : text) {
        // what() is a C string and would end at a raw NUL, hiding the rest of the message.
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

ConversionError::ConversionError(std::string_view convertedText)
    : ConversionError(convertedText, MessageFor(convertedText)) {}

ConversionError::ConversionError(std::string_view convertedText, const std::string& message)
    : std::runtime_error(message), text_(convertedText) {}

NulByteError::NulByteError(std::string_view text)
    : ConversionError(text, "'" + Shown(text) + "' holds a NUL byte") {}

void RefuseNulBytes(std::string_view text) {
    if (text.find('\0') != std::string_view::npos)
        throw NulByteError(text);
}

} // namespace text
