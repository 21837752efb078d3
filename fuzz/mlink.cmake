# The transceiver's readers of modem answers.
zept_fuzz_target(mlink_at_parsers_fuzz mlink_at_parsers_fuzz.cpp LIBS mlink_lib)
