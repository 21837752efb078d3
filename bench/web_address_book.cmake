# The address book page of 20,000 contacts loaded in Chromium through
# lighttpd, the glue and pagefill against a static page of the same bytes,
# printed as benchmark JSON by a script.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/web_address_book.sh DESTINATION ${CMAKE_BINARY_DIR}/bench
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
