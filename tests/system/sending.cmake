# Sending end to end: msgcore, mlink, modemsim and txvault in a unit root.
zept_system_test(sending_system_test sending_test.cpp LIBS msgcore_lib
                 DEPENDS msgcore mlink modemsim txvault zept-send outbox-list)
