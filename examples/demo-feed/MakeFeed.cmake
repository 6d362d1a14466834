# cmake -DPATCH=<built demo patch> -DSOURCE=<this folder> -DFEED=<feed folder to make> -P MakeFeed.cmake
# Lays out the directory server: catalogue.ini describing the patch, hosts.ini, and the patch in
# each host's folder.
get_filename_component(DEMO_FILE "${PATCH}" NAME)
file(SIZE "${PATCH}" DEMO_SIZE)
file(SHA256 "${PATCH}" DEMO_SHA256)
file(MAKE_DIRECTORY "${FEED}/patches" "${FEED}/mirror")
file(COPY "${PATCH}" DESTINATION "${FEED}/patches")
file(COPY "${PATCH}" DESTINATION "${FEED}/mirror")
file(COPY "${SOURCE}/hosts.ini" DESTINATION "${FEED}")
configure_file("${SOURCE}/catalogue.ini.in" "${FEED}/catalogue.ini" @ONLY)
