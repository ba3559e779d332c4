#pragma once

// What one `rampctl serve --claim NAME` holds while it runs: its device and
// its ports, each as a locked file in a folder all instances share, so that
// a second instance that names the same device or port stops at once and
// names the first.

#include <string>
#include <vector>

namespace rampctl {

class ServeClaims {
public:
    ServeClaims() = default;
    ~ServeClaims();
    ServeClaims(const ServeClaims&) = delete;
    ServeClaims& operator=(const ServeClaims&) = delete;

    // Claims `setting` (unless it is the process's own "sim") and each port
    // (0, "any free port", is nobody's) for instance `name` under `folder`.
    // Returns "" or why not, naming the instance that holds it.
    std::string Claim(const std::string& folder, const std::string& name,
                      const std::string& setting, const std::vector<unsigned short>& ports);

private:
    std::string ClaimFile(const std::string& path, const std::string& what,
                          const std::string& name);
    std::vector<int> held_;
};

// A setting as a file name: letters, digits, '.', '_' and '-' as they are,
// every other byte as %XX, so that two settings never share a file.
std::string ClaimFileName(const std::string& setting);

} // namespace rampctl
