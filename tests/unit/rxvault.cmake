# rxvault: records, the inbox store, the polling interface, the intake of
# the inbox spool; the receive-interface log writer of the common library.
zept_unit_test(rxvault_test
  ${CMAKE_CURRENT_LIST_DIR}/rxvault_record_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rxvault_store_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rxvault_recv_api_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rxvault_spool_intake_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rxvault_push_test.cpp
  LIBS rxvault_lib)
zept_unit_test(rxvault_recv_interface_log_test
  ${CMAKE_CURRENT_LIST_DIR}/rxvault_recv_interface_log_test.cpp)
