# The stores' wire formats: inbox hand-over, inbox and outbox page requests,
# the polling receive interface.
zept_unit_test(wire_stores_test ${CMAKE_CURRENT_LIST_DIR}/wire_stores_test.cpp)
