#pragma once

#include <optional>
#include <string>

namespace rampctl {

// A USB device named by its ids alone while several attached devices carry
// them: the library would open whichever it finds first. Returns the usage
// error that lists the devices by their exact settings, or nothing when the
// setting names one device (or none is attached).
std::optional<std::string> AmbiguousDevice(const std::string& setting);

} // namespace rampctl
