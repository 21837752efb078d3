# msgcore as a process, with a stand-in transceiver.
add_executable(msgcore_fake_mlink msgcore_fake_mlink.cpp)
set_target_properties(msgcore_fake_mlink PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
target_link_libraries(msgcore_fake_mlink PRIVATE zept_common)
zept_system_test(msgcore_test msgcore_test.cpp DEPENDS msgcore msgcore_fake_mlink)
