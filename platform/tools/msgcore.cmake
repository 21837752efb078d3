# msgcore-cmd: one GUI command to a running unit's msgcore, by hand.
add_executable(msgcore-cmd ${CMAKE_CURRENT_LIST_DIR}/msgcore_cmd.cpp)
target_link_libraries(msgcore-cmd PRIVATE zept_common)
