#include "text/ConversionError.h"

namespace text {

namespace {
std::string MessageFor(std::string_view convertedText) {
    std::string message;
    message.reserve(convertedText.size() + 32);
    message += '\'';
    message += convertedText;
    message += "' is not a valid integer value";
    return message;
}
} // namespace

ConversionError::ConversionError(std::string_view convertedText)
    : std::runtime_error(MessageFor(convertedText)), text_(convertedText) {}

} // namespace text
