# Sources include each other by folder ("text/HexText.h", "ridodi/Library.h").
# A module's include root holds only a link to its own folder, so a target sees
# the modules it links and no others: a missing link fails the build instead
# of being hidden by a shared include path.
#   rampgen_module_includes(<target> <PUBLIC|PRIVATE|INTERFACE> [<module folder>])
# The folder defaults to the current one.
function(rampgen_module_includes target scope)
    set(folder ${CMAKE_CURRENT_SOURCE_DIR})
    if(ARGC GREATER 2)
        set(folder ${ARGV2})
    endif()
    get_filename_component(module ${folder} NAME)
    set(root ${PROJECT_BINARY_DIR}/module-includes/${module})
    if(NOT EXISTS ${root}/${module})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${folder} ${root}/${module} SYMBOLIC)
    endif()
    target_include_directories(${target} ${scope} ${root})
endfunction()
