# recvapi-client: fetch messages by hand through the polling receive interface.
add_executable(recvapi-client ${CMAKE_CURRENT_LIST_DIR}/recvapi_client.cpp)
target_link_libraries(recvapi-client PRIVATE zept_common)
