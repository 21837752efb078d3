# The transceiver against a scripted modem on a pseudo-terminal, the test
# standing in for msgcore.
zept_system_test(mlink_startup_test mlink_startup_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS mlink)
zept_system_test(mlink_send_test mlink_send_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS mlink)
zept_system_test(mlink_receive_test mlink_receive_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS mlink)
zept_system_test(mlink_modemsim_test mlink_modemsim_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS modemsim mlink)
zept_system_test(mlink_logfiles_test mlink_logfiles_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS mlink)
zept_system_test(mlink_msgcore_test mlink_msgcore_test.cpp DEPENDS msgcore modemsim mlink)
# Kills and an absent msgcore at the worst moments, against the simulator.
zept_system_test(mlink_crash_test mlink_crash_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS modemsim mlink)
# Answer pacing against the simulator's own answer delays.
zept_system_test(mlink_pacing_test mlink_pacing_test.cpp mlink_fake_modem.cpp LIBS mlink_lib DEPENDS modemsim mlink)
