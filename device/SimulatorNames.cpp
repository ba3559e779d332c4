/*
 * Splits the library's newline-separated simulator names into "sim:NAME" settings, skipping empty
 * lines.
 */
#include "device/SimulatorNames.h"

#include "ridodi.h"

namespace device {

std::vector<std::string> NamedSimulatorSettings() {
    // Asked twice: once for the length, then for the text.
    std::string text(RidodiSimulatorNames(nullptr, 0), '\0');
    if (text.empty())
        return {};
    RidodiSimulatorNames(text.data(), text.size() + 1);
    std::vector<std::string> settings;
    std::size_t start = 0;
    while (start <= text.size()) {
        // With no newline left, npos is cut to the size, so `start` then passes it and the loop
        // ends.
        const auto end = std::min(text.find('\n', start), text.size());
        if (end > start)
            settings.push_back("sim:" + text.substr(start, end - start));
        start = end + 1;
    }
    return settings;
}

} // namespace device
