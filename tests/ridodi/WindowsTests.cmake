# The device library cross-built for Windows: the tests that need no POSIX
# calls, ridodi.dll through its C interface, and its export table.
add_executable(ridodi_tests
    SettingsTest.cpp
    SimulatedDeviceTest.cpp
    WaveformAgainstSimulatorTest.cpp
    WindowsNamedSimulatorTest.cpp
    WindowsTraceTest.cpp
)
target_link_libraries(ridodi_tests PRIVATE ridodi_internals rampgen_device GTest::gmock GTest::gtest_main)
gtest_discover_tests(ridodi_tests TEST_PREFIX ridodi.)

add_executable(ridodi_shared_tests SharedLibraryTest.cpp)
target_link_libraries(ridodi_shared_tests PRIVATE ridodi rampgen_protocol GTest::gtest_main)
gtest_discover_tests(ridodi_shared_tests TEST_PREFIX ridodi.
    PROPERTIES ENVIRONMENT RIDODI_DEVICE=sim)

# The functions of ridodi.h and nothing else, and no DLL beside the system's.
find_program(MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
add_test(NAME ridodi.DllExportsExactlyTheInterface
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/DllExports.sh ${MINGW_OBJDUMP} $<TARGET_FILE:ridodi>
            ${PROJECT_SOURCE_DIR}/ridodi/exports.map)

# A C program that knows no header: LoadLibrary and GetProcAddress on
# ridodi.dll, the three device calls by name.
add_executable(ridodi_load_by_name LoadByName.c)
add_dependencies(ridodi_load_by_name ridodi)
add_test(NAME ridodi.LoadedByNameFromC COMMAND ridodi_load_by_name)
set_tests_properties(ridodi.LoadedByNameFromC PROPERTIES ENVIRONMENT RIDODI_DEVICE=sim)
