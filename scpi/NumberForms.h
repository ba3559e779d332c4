#pragma once

// The number forms SCPI drivers write that the request layer does not read:
// whole numbers with a point or an exponent, and how a failed conversion
// tells a number too large from one that is malformed.

#include <optional>
#include <string>

namespace scpi {

// A whole number no field can hold, as it was typed.
struct TooLarge {
    std::string typed;
};

// A decimal written with a point or an exponent ("2.5E3", "1000.0",
// "1e+06") as its digits when it is a whole number; nullopt when it is not
// such a form, or is a fraction, which stays as typed for the conversion to
// refuse. Throws TooLarge past 20 digits.
std::optional<std::string> WholeDecimal(const std::string& text);

// Digits alone, decimal or after "$"/"0x": a number that failed to convert
// only for being too large.
bool IsWholeNumber(const std::string& text);

} // namespace scpi
