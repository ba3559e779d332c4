# A man page made at build time from a program's --help and --version, so the
# page cannot drift from the program.
#   rampgen_man_page(<target> DESCRIPTION <one line> [SECTION <n>] [HELP_OPTION <option>]
#                    [INCLUDE <file.h2m>] [ENVIRONMENT <VAR=value>...])
# HELP_OPTION replaces --help, e.g. with one that also lists every command's
# options. INCLUDE adds help2man's sections from a file, for what --help cannot
# show (rampctl's SCPI command tree). ENVIRONMENT is set while help2man runs the program (e.g. a Qt program may need
# QT_QPA_PLATFORM=offscreen). The page is <build>/<output name>.<section>, part of
# the default build.
find_program(HELP2MAN_EXECUTABLE help2man REQUIRED)

function(rampgen_man_page target)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "DESCRIPTION;SECTION;HELP_OPTION;INCLUDE" "ENVIRONMENT")
    if(NOT ARG_DESCRIPTION)
        message(FATAL_ERROR "rampgen_man_page(${target}): DESCRIPTION is required")
    endif()
    if(NOT ARG_SECTION)
        set(ARG_SECTION 1)
    endif()
    if(NOT ARG_HELP_OPTION)
        set(ARG_HELP_OPTION --help)
    endif()
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    set(page ${CMAKE_BINARY_DIR}/${name}.${ARG_SECTION})
    set(include_option "")
    if(ARG_INCLUDE)
        set(include_option --include=${ARG_INCLUDE})
    endif()
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E env ${ARG_ENVIRONMENT}
                ${HELP2MAN_EXECUTABLE} --no-info --section=${ARG_SECTION}
                --help-option=${ARG_HELP_OPTION}
                --name=${ARG_DESCRIPTION} ${include_option} --output=${page}
                $<TARGET_FILE:${target}>
        DEPENDS ${target} ${ARG_INCLUDE}
        COMMENT "Man page ${name}.${ARG_SECTION} from ${name} --help"
        VERBATIM)
    add_custom_target(${target}_man_page ALL DEPENDS ${page})
    # dist/ installs every page listed here.
    set_property(GLOBAL APPEND PROPERTY RAMPGEN_MAN_PAGES ${page})
endfunction()
