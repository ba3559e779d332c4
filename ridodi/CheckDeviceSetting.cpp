// Run at configure time (cmake/CheckDeviceSetting.cmake): the library's own
// parser judges the setting the build would carry as its default, so that a
// setting it would refuse at run time stops the configure instead.
// Usage: CheckDeviceSetting FILE   (the setting is the file's whole text)
#include "Settings.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string setting{std::istreambuf_iterator<char>(in), {}};
    const auto parsed = ridodi::parseDeviceSetting(setting);
    if (parsed.value)
        return 0;
    std::fputs(parsed.error.c_str(), stdout);
    return 1;
}
