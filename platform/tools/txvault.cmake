# outbox-list: list the outbox of a running unit, store or clear rows by hand.
add_executable(outbox-list ${CMAKE_CURRENT_LIST_DIR}/outbox_list.cpp)
target_link_libraries(outbox-list PRIVATE zept_common)
