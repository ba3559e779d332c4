#pragma once

#include <string>

namespace ui {

// The device chosen with "Remember this choice", kept with QSettings in
// rampgen/rampgen.ini under the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config).

// Empty when none is kept, or when what is kept names no device.
std::string RememberedDevice();

// Each returns why the settings could not be written ("/home/u/.config/rampgen
// is a file, not a folder"), empty when they were.
std::string RememberDevice(const std::string& setting);
std::string ForgetDevice();

} // namespace ui
