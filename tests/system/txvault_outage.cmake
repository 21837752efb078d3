# Sent messages' outbox records through msgcore (stand-in transceiver) while
# txvault is killed and started again.
zept_system_test(txvault_outage_test ${CMAKE_CURRENT_LIST_DIR}/txvault_outage_test.cpp
  DEPENDS msgcore msgcore_fake_mlink txvault)
