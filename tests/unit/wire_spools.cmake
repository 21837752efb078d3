# The hand-over spools of the stores: the inbox spool and the pending outbox
# records.
zept_unit_test(wire_spools_test ${CMAKE_CURRENT_LIST_DIR}/wire_spools_test.cpp)
