// Run at configure time (cmake/CheckDeviceSetting.cmake): the library's own
// parser judges the setting the build would carry as its default, so that a
// setting it would refuse at run time stops the configure instead, and tells
// the configure what the setting names, so that no second grammar in CMake
// decides which device gets a udev rule.
// Usage: CheckDeviceSetting FILE   (the setting is the file's whole text)
// Prints "usb;vvvv;pppp" (lowercase hexadecimal ids), "sim" or "none" for a
// good setting, the library's message for a bad one (and exits with 1).
#include "Settings.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

struct Kind {
    void operator()(const ridodi::NoDevice&) const { std::fputs("none", stdout); }
    void operator()(const ridodi::SimDevice&) const { std::fputs("sim", stdout); }
    void operator()(const ridodi::UsbDevice& usb) const {
        std::printf("usb;%04x;%04x", unsigned{usb.vendor}, unsigned{usb.product});
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string setting{std::istreambuf_iterator<char>(in), {}};
    const auto parsed = ridodi::parseDeviceSetting(setting);
    if (parsed.value) {
        std::visit(Kind{}, *parsed.value);
        return 0;
    }
    std::fputs(parsed.error.c_str(), stdout);
    return 1;
}
