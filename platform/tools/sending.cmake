# zept-send: send a message by hand through a running unit.
add_executable(zept-send ${CMAKE_CURRENT_LIST_DIR}/zept_send.cpp)
target_link_libraries(zept-send PRIVATE zept_common)
