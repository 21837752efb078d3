# Sending while the transceiver (or msgcore) is killed: msgcore, mlink and
# modemsim in a unit root.
zept_system_test(sending_crash_test sending_crash_test.cpp DEPENDS msgcore mlink modemsim)
