// Forced into the tests cross-built for Windows: the few POSIX calls the
// portable tests make, on the C runtime's own.
#pragma once

#ifdef _WIN32
#include <process.h>
#include <stdlib.h>

inline int setenv(const char* name, const char* value, int) {
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
    return _putenv_s(name, "");
}
#endif
