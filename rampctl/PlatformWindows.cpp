/*
 * Answers the platform calls on Windows, where the rest of the program speaks UTF-8 and the system
 * UTF-16. Utf8 converts the arguments on their way in and Wide the paths on their way out, just
 * before a file is opened.
 */
#include "Platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>

namespace rampctl::platform {

namespace {

std::string Utf8(const wchar_t* text) {
    // The length -1 makes the call count the terminating NUL too: one "é" gives size 3, of which 2
    // bytes are kept. Size 1 is an empty text and 0 a failed conversion; both give an empty
    // string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the terminating NUL
    return out;
}

} // namespace

std::vector<std::string> Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the wide command line, main()'s own arguments are better than none.
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(Utf8(wide[i]));
    // The pointers and the strings share one block, so a single LocalFree releases them, after the
    // last has been converted.
    LocalFree(wide);
    return arguments;
}

void UseBinaryStandardStreams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void SetEnvironment(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
}

int OpenForReading(const std::string& path) {
    if (path == "-")
        return _fileno(stdin);
    return _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

void CloseFile(int fd) {
    _close(fd);
}

int CheckAppendable(const std::string& path) {
    const int fd =
        _wopen(Wide(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY | _O_NOINHERIT,
               _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return errno;
    _close(fd);
    return 0;
}

// Paths arrive as UTF-8; Windows opens them by their UTF-16 names.
std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    out.pop_back();
    return out;
}

} // namespace rampctl::platform
