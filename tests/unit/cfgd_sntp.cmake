# cfgd's time synchronisation handlers, in a unit root made by mkroot.
zept_unit_test(cfgd_sntp_test cfgd_sntp_test.cpp LIBS cfgd_lib)
add_dependencies(cfgd_sntp_test zept-passwd)
