# Cross-builds the library and rampctl for 64-bit Windows with Debian's
# mingw-w64. The -posix compilers: the win32 thread model has no std::mutex.
# Header-only libraries come from RAMPGEN_STAGING_PREFIX (see
# scripts/windows-staging), never from the build machine's /usr/include.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)
set(CMAKE_AR ${mingw_triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw_triple}-ranlib CACHE FILEPATH "")

set(RAMPGEN_STAGING_PREFIX "" CACHE PATH "Headers and libraries staged for the cross build")
# try_compile projects read the toolchain again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RAMPGEN_STAGING_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple} ${RAMPGEN_STAGING_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Nothing of the build machine's pkg-config either.
set(ENV{PKG_CONFIG_LIBDIR} "")

# Windows 7 and later: Asio and the WinUSB calls need a version named.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0601")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0601")

# The runtimes linked in, so a DLL or program needs only system DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${CMAKE_EXE_LINKER_FLAGS_INIT}")

# Tests run under wine (scripts/wine-run), which make test-windows sets up.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
# Their test lists are asked for when the tests run, not while building, so
# a build needs no wine.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
