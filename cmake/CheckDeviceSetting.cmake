# ridodi_check_device_setting(<text>): stops the configure when the device
# library would refuse <text> as a device setting, with the library's own
# message. The library's settings parser is built and run for it, so the
# configure and the library can never disagree (a port path 8 deep, a bus
# number over 255).
set(RIDODI_CHECK_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../ridodi)

function(ridodi_check_device_setting text)
    if(text STREQUAL "")
        return()
    endif()
    if(CMAKE_CROSSCOMPILING)
        message(STATUS "RIDODI_DEFAULT_DEVICE='${text}' is not checked: the build is for another machine")
        return()
    endif()
    set(folder ${CMAKE_BINARY_DIR}/CMakeFiles/ridodi-check-device-setting)
    # Through a file: the text reaches the parser as written, whatever it holds.
    file(WRITE ${folder}/setting "${text}")
    # ridodi.h includes its version header, made here so that the check needs
    # nothing of the project around it.
    configure_file(${RIDODI_CHECK_SOURCE_DIR}/include/ridodi_version.h.in
                   ${folder}/include/ridodi_version.h @ONLY)
    try_run(run_result compile_result ${folder}/build
        SOURCES ${RIDODI_CHECK_SOURCE_DIR}/CheckDeviceSetting.cpp
                ${RIDODI_CHECK_SOURCE_DIR}/Settings.cpp
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${RIDODI_CHECK_SOURCE_DIR};${RIDODI_CHECK_SOURCE_DIR}/include;${folder}/include"
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        COMPILE_OUTPUT_VARIABLE compile_output
        RUN_OUTPUT_VARIABLE why
        ARGS ${folder}/setting)
    if(NOT compile_result)
        message(FATAL_ERROR "Cannot build the device setting check:\n${compile_output}")
    endif()
    if(NOT run_result EQUAL 0)
        message(FATAL_ERROR "RIDODI_DEFAULT_DEVICE: ${why}")
    endif()
endfunction()
