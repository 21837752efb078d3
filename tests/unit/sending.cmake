# Send request expansion and interface status records.
zept_unit_test(sending_test sending_test.cpp LIBS msgcore_lib)
