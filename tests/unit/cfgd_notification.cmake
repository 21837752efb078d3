# cfgd's notification e-mail, logging and timer handlers, in a unit root made by mkroot.
zept_unit_test(cfgd_notification_test cfgd_notification_test.cpp LIBS cfgd_lib)
add_dependencies(cfgd_notification_test zept-passwd)
