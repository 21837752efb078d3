zept_fuzz_target(txvault_fuzz txvault_fuzz.cpp LIBS txvault_lib)
