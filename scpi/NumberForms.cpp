/*
 * Examines numbers as text, without converting them to a machine integer. WholeDecimal rewrites
 * point and exponent forms as plain digits, and IsWholeNumber tells well-formed integers from
 * other text.
 */
#include "NumberForms.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace scpi {

// Collects the digits without the point and tracks a power of ten: 12.50e1 gives 1250 with
// exponent -1, and dropping one zero leaves 125. Plain integers such as 12 give nullopt, as do
// fractions and malformed text.
std::optional<std::string> WholeDecimal(const std::string& text) {
    std::size_t i = 0;
    std::string sign;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        sign = text[i++] == '-' ? "-" : "";
    std::string digits;
    long exponent = 0;
    bool point = false;
    bool any = false;
    for (; i < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '.' && !point));
         ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        any = true;
        digits += text[i];
        if (point)
            --exponent;
    }
    bool hasExponent = false;
    if (any && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        hasExponent = true;
        ++i;
        long value = 0;
        long direction = 1;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            direction = text[i++] == '-' ? -1 : 1;
        const std::size_t first = i;
        // Capped at 1000 so that a long exponent cannot overflow the sum.
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            value = std::min(value * 10 + (text[i] - '0'), 1000L);
        if (i == first)
            return std::nullopt;
        exponent += direction * value;
    }
    if (!any || i != text.size() || (!point && !hasExponent))
        return std::nullopt;
    for (; exponent < 0 && !digits.empty() && digits.back() == '0'; ++exponent)
        digits.pop_back();
    if (exponent < 0 && !digits.empty())
        return std::nullopt; // a fraction
    // For all zeros the search gives npos, which min turns into the full length; the result is
    // then "0" without a sign.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return "0";
    // Stops a huge exponent from building a huge string: 1e19 makes 20 digits and passes, 1e20
    // throws.
    if (exponent > 0 && digits.size() + static_cast<std::size_t>(exponent) > 20)
        throw TooLarge{text};
    return sign + digits + std::string(static_cast<std::size_t>(std::max(exponent, 0L)), '0');
}

// Takes a sign and a $ or 0x prefix, so -0x1F passes, but a prefix without digits does not.
bool IsWholeNumber(const std::string& text) {
    std::size_t i = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
    bool hex = false;
    if (text.compare(i, 1, "$") == 0) {
        hex = true;
        i += 1;
    } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
        hex = true;
        i += 2;
    }
    if (i == text.size())
        return false;
    for (; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!(hex ? std::isxdigit(c) : std::isdigit(c)))
            return false;
    }
    return true;
}

} // namespace scpi
