#pragma once

#include <string>

namespace ui {

// The device chosen with "Remember this choice", kept with QSettings in
// rampgen/rampgen.ini under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).

// Empty when none is kept, or when what is kept names no device.
std::string RememberedDevice();
void RememberDevice(const std::string& setting);
void ForgetDevice();

} // namespace ui
