# The transceiver's modules and the shared layouts it reads and writes.
zept_unit_test(mlink_charset_test mlink_charset_test.cpp LIBS mlink_lib)
zept_unit_test(mlink_at_parsers_test mlink_at_parsers_test.cpp LIBS mlink_lib)
zept_unit_test(mlink_submission_test mlink_submission_test.cpp LIBS mlink_lib)
zept_unit_test(mlink_shared_layouts_test mlink_shared_layouts_test.cpp)
