zept_fuzz_target(sending_fuzz sending_fuzz.cpp LIBS msgcore_lib)
