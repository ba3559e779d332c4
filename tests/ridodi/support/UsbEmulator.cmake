# The umockdev USB emulator as the library ridodi_usb_emulator, for the tests,
# the benchmarks and the soak alike; whichever comes first defines it.
# Linking umockdev's preload library first lets its users run without a wrapper.
include_guard(GLOBAL)
find_package(PkgConfig REQUIRED)
pkg_check_modules(UMOCKDEV REQUIRED IMPORTED_TARGET GLOBAL umockdev-1.0)
add_library(ridodi_usb_emulator STATIC ${CMAKE_CURRENT_LIST_DIR}/UsbEmulator.cpp)
target_link_libraries(ridodi_usb_emulator PUBLIC ridodi_core PkgConfig::UMOCKDEV)
target_link_options(ridodi_usb_emulator INTERFACE
    -Wl,--push-state,--no-as-needed -lumockdev-preload -Wl,--pop-state)
