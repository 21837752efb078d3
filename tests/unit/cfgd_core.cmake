# cfgd's core: the grammar loader and word tree, buildrun, the command service.
zept_unit_test(cfgd_grammar_test cfgd_grammar_test.cpp LIBS cfgd_lib)
zept_unit_test(cfgd_service_test cfgd_service_test.cpp LIBS cfgd_lib)
zept_unit_test(cfgd_buildrun_test cfgd_buildrun_test.cpp LIBS cfgd_lib)
