zept_unit_test(triggers_test
  triggers_lookup_test.cpp
  triggers_commands_test.cpp
  triggers_lists_test.cpp
  triggers_wiring_test.cpp
  LIBS msgcore_lib)
