# The WinUSB code's logic against a fake of the Windows calls (FakeWinUsb.cpp
# in place of WinUsbSystem.cpp), on Linux as well as under wine.
find_package(Threads REQUIRED)
set(ridodi_source ${PROJECT_SOURCE_DIR}/ridodi)
add_executable(ridodi_winusb_tests WinUsbTest.cpp FakeWinUsb.cpp
    ${ridodi_source}/WinUsbBackend.cpp
    ${ridodi_source}/WinUsbDevices.cpp
    ${ridodi_source}/WinUsbListing.cpp
    ${ridodi_source}/Messages.cpp
    ${ridodi_source}/Settings.cpp
    ${ridodi_source}/UsbNames.cpp
)
target_include_directories(ridodi_winusb_tests PRIVATE ${ridodi_source})
target_compile_definitions(ridodi_winusb_tests PRIVATE RIDODI_STATIC)
target_link_libraries(ridodi_winusb_tests PRIVATE ridodi_api rampgen_text Threads::Threads
    GTest::gtest_main)
gtest_discover_tests(ridodi_winusb_tests TEST_PREFIX ridodi.)
