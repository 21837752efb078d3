zept_unit_test(modemsim_test
  modemsim_at_command_test.cpp
  modemsim_codec_test.cpp
  modemsim_modem_test.cpp
  modemsim_control_test.cpp
  LIBS modemsim_lib)
