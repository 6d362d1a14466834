# How the tree's targets are built and what each may include.

# The compiler settings every target of ours gets, each target asking for them itself: warnings,
# and hidden symbols so that only what is meant to be seen leaves a binary (the patch library's
# 16 functions, the driver's one export).
function(patchdriver_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${PATCHDRIVER_WERROR}>:-Werror>)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        POSITION_INDEPENDENT_CODE ON)
endfunction()

# patchdriver_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <prefix> <header>...)
#
# A folder's include interface: the listed headers of the current source folder, and nothing
# else of it, become includable as "<prefix>/<header>" by the target (PRIVATE) or by whatever
# links it (INTERFACE), or both (PUBLIC). Each is a one-line header in the build tree that
# includes the real one. The repository root is on no include path, so one folder reaches
# another only through the headers that one lists here.
function(patchdriver_headers target scope prefix)
    string(TOLOWER ${scope} kind)
    set(root ${CMAKE_BINARY_DIR}/include/${target}.${kind})
    set(wanted)
    foreach(header IN LISTS ARGN)
        set(forward ${root}/${prefix}/${header})
        list(APPEND wanted ${forward})
        file(CONFIGURE OUTPUT ${forward}
             CONTENT "#pragma once\n#include \"${CMAKE_CURRENT_SOURCE_DIR}/${header}\"\n")
    endforeach()
    # A header taken off the list stops being includable in an existing build tree too.
    file(GLOB_RECURSE present ${root}/*)
    foreach(file IN LISTS present)
        if(NOT file IN_LIST wanted)
            file(REMOVE ${file})
        endif()
    endforeach()
    target_include_directories(${target} ${scope} ${root})
endfunction()
