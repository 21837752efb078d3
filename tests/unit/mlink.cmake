# The transceiver's modules and the shared layouts it reads and writes.
zept_unit_test(mlink_charset_test mlink_charset_test.cpp LIBS mlink_lib)
zept_unit_test(mlink_at_parsers_test mlink_at_parsers_test.cpp LIBS mlink_lib)
zept_unit_test(mlink_submission_test mlink_submission_test.cpp LIBS mlink_lib)
zept_unit_test(mlink_shared_layouts_test mlink_shared_layouts_test.cpp)
zept_unit_test(mlink_modem_line_test mlink_modem_line_test.cpp ../system/mlink_fake_modem.cpp LIBS mlink_lib)
zept_unit_test(mlink_job_intake_test mlink_job_intake_test.cpp LIBS mlink_lib)
