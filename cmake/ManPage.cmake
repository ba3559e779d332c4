# A man page made at build time from a program's --help and --version, so the
# page cannot drift from the program.
#   rampgen_man_page(<target> DESCRIPTION <one line> [SECTION <n>] [HELP_OPTION <option>]
#                    [INCLUDE <file.h2m>...] [ENVIRONMENT <VAR=value>...])
# HELP_OPTION replaces --help, e.g. with one that also lists every command's
# options. ENVIRONMENT is set while help2man runs the program (e.g. a Qt program may need
# QT_QPA_PLATFORM=offscreen). INCLUDE names help2man include files with the
# sections --help does not hold (EXIT STATUS, EXAMPLES, SEE ALSO, the SCPI
# command tree...). The page is <build>/<output name>.<section>, part of the
# default build.
if(WIN32)
    # A Windows build ships no man pages (and help2man cannot run its programs).
    function(rampgen_man_page)
    endfunction()
    return()
endif()
find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)

function(rampgen_man_page target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION;SECTION;HELP_OPTION"
                          "INCLUDE;ENVIRONMENT")
    if(NOT ARG_DESCRIPTION)
        message(FATAL_ERROR "rampgen_man_page(${target}): DESCRIPTION is required")
    endif()
    if(NOT ARG_SECTION)
        set(ARG_SECTION 1)
    endif()
    if(NOT ARG_HELP_OPTION)
        set(ARG_HELP_OPTION --help)
    endif()
    set(include_option "")
    set(includes "")
    foreach(file ${ARG_INCLUDE})
        get_filename_component(file ${file} ABSOLUTE)
        list(APPEND includes ${file})
        list(APPEND include_option --include=${file})
    endforeach()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(page ${CMAKE_BINARY_DIR}/${name}.${ARG_SECTION})
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT}
                ${HELP2MAN_EXECUTABLE} --no-info --section=${ARG_SECTION}
                --help-option=${ARG_HELP_OPTION} ${include_option}
                --name=${ARG_DESCRIPTION} --output=${page} $<TARGET_FILE:${target}>
        DEPENDS ${target} ${includes}
        COMMENT "Man page ${name}.${ARG_SECTION} from ${name} --help"
        VERBATIM)
    add_custom_target(${target}_man_page ALL DEPENDS ${page})
    # dist/ installs every page listed here.
    set_property(GLOBAL APPEND PROPERTY RAMPGEN_MAN_PAGES ${page})
endfunction()
