# cfgd-cmd: commands to a running unit's cfgd, by hand or from a file.
add_executable(cfgd-cmd ${CMAKE_CURRENT_LIST_DIR}/cfgd_cmd.cpp)
target_link_libraries(cfgd-cmd PRIVATE zept_common)
