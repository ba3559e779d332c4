#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace text {

// A typed text that does not convert. The message names the whole text that
// was handed to the conversion, including any "$" the caller put in front.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view convertedText);
    const std::string& convertedText() const noexcept { return text_; }

protected:
    // `message` is the whole message, for a text that fails for another reason.
    ConversionError(std::string_view convertedText, const std::string& message);

private:
    std::string text_;
};

// A text that holds a NUL byte where only a whole text may go (a device
// setting): a C string would end at the NUL and silently drop the rest.
class NulByteError : public ConversionError {
public:
    explicit NulByteError(std::string_view text);
};

// The text as a message quotes it: a NUL shown as "\0", so that the message
// is whole wherever it goes, a C string or a Python exception.
std::string Shown(std::string_view text);

// Throws NulByteError when the text holds a NUL byte.
void RefuseNulBytes(std::string_view text);

} // namespace text
