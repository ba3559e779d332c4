/*
 * Turns a device setting and a list of ports into lock files in one folder, each taken through
 * ClaimFile. The first refusal comes back as text and ends the run; claims taken before it stay
 * held until the object is destroyed.
 */
#include "rampctl/ServeClaims.h"

#include <cstdio>

namespace rampctl {

std::string ClaimFileName(const std::string& setting) {
    std::string out;
    for (const unsigned char c : setting) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '.' || c == '_' || c == '-') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the NUL. The percent sign is escaped
            // too, so different settings get different names: "a/b" gives "a%2Fb", "a%2Fb" gives
            // "a%252Fb".
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

std::string ServeClaims::Claim(const std::string& folder, const std::string& name,
                               const std::string& setting,
                               const std::vector<unsigned short>& ports) {
    // The plain simulator lives in its process: two instances never share one.
    if (!setting.empty() && setting != "sim") {
        std::string why = ClaimFile(folder + "/device-" + ClaimFileName(setting) + ".lock",
                                    "the device " + setting, name);
        if (!why.empty())
            return why;
    }
    for (const unsigned short port : ports) {
        if (port == 0)
            continue;
        std::string why = ClaimFile(folder + "/port-" + std::to_string(port) + ".lock",
                                    "port " + std::to_string(port), name);
        if (!why.empty())
            return why;
    }
    return {};
}

} // namespace rampctl
