# cfgd's maintenance handlers: save, reboot, factory resets, versions, tools.
zept_unit_test(cfgd_maintenance_test cfgd_maintenance_test.cpp LIBS cfgd_lib)
