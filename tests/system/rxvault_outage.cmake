# Received messages through msgcore (stand-in transceiver) while rxvault is
# killed and started again.
zept_system_test(rxvault_outage_test ${CMAKE_CURRENT_LIST_DIR}/rxvault_outage_test.cpp
  DEPENDS msgcore msgcore_fake_mlink rxvault)
