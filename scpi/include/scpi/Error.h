#pragma once

// SCPI errors as a client reads them from SYSTem:ERRor?: a code and a
// description. Negative codes are SCPI's standard ones; a positive code is a
// status the device library returned.

#include <cstddef>
#include <cstdint>
#include <string>

namespace scpi {

enum ErrorCode : int {
    NoError = 0,
    CommandError = -100,
    SyntaxError = -102,
    DataTypeError = -104,
    ParameterNotAllowed = -108,
    MissingParameter = -109,
    UndefinedHeader = -113,
    InvalidBlockData = -161,
    SettingsConflict = -221,
    DataOutOfRange = -222,
    DataStale = -230,
    IllegalParameterValue = -224,
    QueueOverflow = -350,
    InputBufferOverrun = -363,
};

struct Error {
    int code = NoError;
    // The standard description, then ";" and what this case adds when it adds anything.
    std::string description;

    bool operator==(const Error&) const = default;
};

// The error with SCPI's standard description for `code`, and `detail` after a ";".
Error MakeError(int code, const std::string& detail = {});

// A device status as an error: the code and the window's status text.
Error DeviceError(std::uint32_t status, const std::string& reason = {});

inline constexpr std::size_t MaxDescription = 255;

// `code,"description"`: any quote in the description doubled, any byte
// outside printable ASCII as \xHH, and at most MaxDescription characters
// between the quotes.
std::string ErrorText(const Error& error);

} // namespace scpi
