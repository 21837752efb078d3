# The transceiver's datagrams: commands to its command port, reports to msgcore.
zept_unit_test(wire_transceiver_test ${CMAKE_CURRENT_LIST_DIR}/wire_transceiver_test.cpp)
