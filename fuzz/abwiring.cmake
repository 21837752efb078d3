# The address book's GUI commands through msgcore's command table.
zept_fuzz_target(abwiring_fuzz abwiring_fuzz.cpp LIBS msgcore_lib)
