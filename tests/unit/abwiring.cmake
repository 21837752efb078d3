# The rows of msgcore's GUI command table.
zept_unit_test(abwiring_dispatch_test abwiring_dispatch_test.cpp LIBS msgcore_lib)
