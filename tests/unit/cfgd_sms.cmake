# cfgd's SMS and modem settings handlers, in a unit root of their own.
zept_unit_test(cfgd_sms_test cfgd_sms_test.cpp LIBS cfgd_lib)
