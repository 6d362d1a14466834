# cmake -DSTAGE=<folder to make> -DBINARIES=<exe;dll> -DFILES=<files> -DFEED=<demo feed>
#       -DSETTINGS=<first-start settings> -DSTRIP=<the width's strip> -P Stage.cmake
# Makes one width's program folder as the zip holds it: the binaries without their symbols and
# debugging information, the files as they are, the demo feed as demo-feed/, and the first-start
# settings with the line ends Notepad of older systems needs.
file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
foreach(binary IN LISTS BINARIES)
    get_filename_component(name "${binary}" NAME)
    execute_process(COMMAND "${STRIP}" --strip-all -o "${STAGE}/${name}" "${binary}"
                    RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR "cannot strip ${binary}")
    endif()
endforeach()
file(COPY ${FILES} DESTINATION "${STAGE}")
file(COPY "${FEED}/" DESTINATION "${STAGE}/demo-feed")
file(READ "${SETTINGS}" text)
string(REPLACE "\n" "\r\n" text "${text}")
get_filename_component(name "${SETTINGS}" NAME)
file(WRITE "${STAGE}/${name}" "${text}")
