# ridodi_check_device_setting(<text> [KIND <var>] [VENDOR <var>] [PRODUCT <var>]):
# stops the configure when the device library would refuse <text> as a
# device setting, with the library's own message. The library's settings
# parser is built and run for it, so the configure and the library can never
# disagree (a port path 8 deep, a bus number over 255).
#
# It also tells what the setting names, from the same parser, so that the
# udev rule and the AppStream metainfo need no grammar of their own:
#   KIND     "" for an empty setting, "sim", "usb", "none", or "unchecked"
#            when the build is for another machine (the parser cannot run)
#   VENDOR   for "usb", the vendor id: four lowercase hexadecimal digits
#   PRODUCT  for "usb", the product id, the same way
set(RIDODI_CHECK_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR}/../ridodi)

function(ridodi_check_device_setting text)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "KIND;VENDOR;PRODUCT" "")
    set(kind "")
    set(vendor "")
    set(product "")
    if(text STREQUAL "")
        # Nothing to check.
    elseif(CMAKE_CROSSCOMPILING)
        message(STATUS "RIDODI_DEFAULT_DEVICE='${text}' is not checked, and gets no udev rule or modalias: the build is for another machine without an emulator to run the check")
        set(kind unchecked)
    else()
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
            RUN_OUTPUT_VARIABLE answer
            ARGS ${folder}/setting)
        if(NOT compile_result)
            message(FATAL_ERROR "Cannot build the device setting check:\n${compile_output}")
        endif()
        if(NOT run_result EQUAL 0)
            message(FATAL_ERROR "RIDODI_DEFAULT_DEVICE: ${answer}")
        endif()
        # "usb;vvvv;pppp", "sim" or "none"
        list(GET answer 0 kind)
        if(kind STREQUAL "usb")
            list(GET answer 1 vendor)
            list(GET answer 2 product)
        endif()
    endif()
    foreach(part KIND VENDOR PRODUCT)
        if(arg_${part})
            string(TOLOWER "${part}" value)
            set(${arg_${part}} "${${value}}" PARENT_SCOPE)
        endif()
    endforeach()
endfunction()
