# Seconds per message through mlink and modemsim: the prescribed waits against
# the bound they set, and answer pacing against smsd through the same simulator
# (instant answers and the simulator's own delays).
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/mlink_throughput.sh DESTINATION ${CMAKE_BINARY_DIR}/bench
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
