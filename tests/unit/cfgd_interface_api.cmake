# cfgd's push client, send interface and load balancer handlers, in a unit root made by mkroot.
zept_unit_test(cfgd_interface_api_test cfgd_interface_api_test.cpp LIBS cfgd_lib)
add_dependencies(cfgd_interface_api_test zept-passwd)
