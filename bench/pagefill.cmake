# Whole page runs of pagefill against a running unit (fork, exec, the daemons'
# answers, the page written), printed as benchmark JSON by a script.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/pagefill_pages.sh DESTINATION ${CMAKE_BINARY_DIR}/bench
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
