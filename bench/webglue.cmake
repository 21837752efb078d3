# A page request through lighttpd, the glue and pagefill against lighttpd
# sending the same file statically, printed as benchmark JSON by a script.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/webglue_pages.sh DESTINATION ${CMAKE_BINARY_DIR}/bench
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
