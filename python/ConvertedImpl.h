#pragma once

// The template body of Converted(), apart so that Errors.h reads as a list.

#include "device/RampCommands.h"
#include "text/ConversionError.h"
#include "text/ErrorText.h"

namespace rampgen_python {

template <typename Convert> auto Converted(Convert&& convert) -> decltype(convert()) {
    try {
        return convert();
    } catch (const text::ConversionError& error) {
        throw py::value_error(text::ErrorText(error.what()));
    } catch (const device::CommandError& error) {
        throw py::value_error(text::ErrorText(error.what()));
    }
}

} // namespace rampgen_python
