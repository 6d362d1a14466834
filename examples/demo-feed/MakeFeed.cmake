# cmake -DPATCH=<built demo patch> -DSOURCE=<this folder> -DFEED=<feed folder to make>
#       -DLARGE_MIB=<size of the large patch's padding> -DEXPIRES=<days the signature counts>
#       -DSIGN=<norvpatch-sign> -DKEY=<private key> -P MakeFeed.cmake
# Lays out the directory server: catalogue.ini describing both demo patches, its signature,
# hosts.ini, and the patches in each host's folder.
get_filename_component(DEMO_FILE "${PATCH}" NAME)
# ".exe" on Windows, where a patch without it would not start; nothing on Linux.
get_filename_component(DEMO_EXTENSION "${PATCH}" LAST_EXT)
file(SIZE "${PATCH}" DEMO_SIZE)
file(SHA256 "${PATCH}" DEMO_SHA256)
file(MAKE_DIRECTORY "${FEED}/patches" "${FEED}/mirror")
file(COPY "${PATCH}" DESTINATION "${FEED}/patches")
file(COPY "${PATCH}" DESTINATION "${FEED}/mirror")

# The large patch is the same program with padding after it (a program runs as well with
# bytes after its end); the copy on the mirror is a hard link where the file system allows.
set(LARGE_FILE NorvBigDemoPatch${DEMO_EXTENSION})
set(large "${FEED}/patches/${LARGE_FILE}")
file(COPY_FILE "${PATCH}" "${large}")
string(REPEAT "NorvBigDemo padding, made at build time. " 25575 block) # about 1 MiB
foreach(i RANGE 1 ${LARGE_MIB})
    file(APPEND "${large}" "${block}")
endforeach()
file(SIZE "${large}" LARGE_SIZE)
file(SHA256 "${large}" LARGE_SHA256)
file(REMOVE "${FEED}/mirror/${LARGE_FILE}")
file(CREATE_LINK "${large}" "${FEED}/mirror/${LARGE_FILE}" COPY_ON_ERROR)

file(COPY "${SOURCE}/hosts.ini" DESTINATION "${FEED}")
configure_file("${SOURCE}/catalogue.ini.in" "${FEED}/catalogue.ini" @ONLY)
execute_process(COMMAND "${SIGN}" sign --expires "${EXPIRES}" "${KEY}" "${FEED}/catalogue.ini"
                RESULT_VARIABLE signed)
if(NOT signed EQUAL 0)
    message(FATAL_ERROR "cannot sign ${FEED}/catalogue.ini with ${KEY}")
endif()
