zept_system_test(txvault_system_test txvault_test.cpp DEPENDS txvault outbox-list)
