# cfgd's administration access handlers, in a unit root made by mkroot.
zept_unit_test(cfgd_access_test cfgd_access_ports_test.cpp cfgd_access_accounts_test.cpp LIBS cfgd_lib)
add_dependencies(cfgd_access_test zept-passwd)
