# msgcore's modem settings and push settings commands.
zept_unit_test(modem_commands_test modem_commands_test.cpp LIBS msgcore_lib)
