# cfgd's network handlers, in a unit root made by mkroot.
zept_unit_test(cfgd_network_test cfgd_network_test.cpp LIBS cfgd_lib)
