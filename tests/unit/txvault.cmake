zept_unit_test(txvault_test txvault_record_test.cpp txvault_store_test.cpp txvault_startup_test.cpp
               txvault_pending_test.cpp
               LIBS txvault_lib)
