#pragma once

#include <string>

namespace scpi {

// The *IDN? answer: maker (the project), model, serial ("sim" for the
// simulator, the serial a USB setting names, else the setting itself) and
// version, e.g. "rampgen,RAMPGEN-3DAC,sim,0.3.0".
std::string IdentityText(const std::string& deviceSetting, const std::string& version);

} // namespace scpi
