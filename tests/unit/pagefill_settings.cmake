# pagefill's settings, network and system pages.
zept_unit_test(pagefill_settings_test pagefill_settings_test.cpp LIBS pagefill_lib)
zept_unit_test(pagefill_settings_network_test pagefill_settings_network_test.cpp LIBS pagefill_lib)
