# msgcore's modem settings and push settings commands over the GUI port.
zept_system_test(modem_commands_system_test modem_commands_test.cpp DEPENDS msgcore msgcore_fake_mlink)
