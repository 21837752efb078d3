# Trigger SMS from the simulated modem through mlink into msgcore: an action
# trigger changes the address book, a broadcast trigger reaches the modem.
zept_system_test(triggers_e2e_test triggers_e2e_test.cpp LIBS msgcore_lib DEPENDS msgcore mlink modemsim)
