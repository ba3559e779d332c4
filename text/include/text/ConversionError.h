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

private:
    std::string text_;
};

} // namespace text
