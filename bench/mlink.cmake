# Messages per minute through mlink and modemsim, against the bound set by the
# transceiver's fixed waits and against smsd through the same simulator.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/mlink_throughput.sh DESTINATION ${CMAKE_BINARY_DIR}/bench
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
