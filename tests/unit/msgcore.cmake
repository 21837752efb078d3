# msgcore's unit tests.
zept_unit_test(msgcore_job_queue_test msgcore_job_queue_test.cpp LIBS msgcore_lib)
zept_unit_test(msgcore_messages_test msgcore_messages_test.cpp LIBS msgcore_lib)
zept_unit_test(msgcore_gui_pairing_test msgcore_gui_pairing_test.cpp LIBS msgcore_lib)
