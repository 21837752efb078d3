# pagefill's engine: template expansion, page arguments, shared output helpers.
zept_unit_test(pagefill_engine_test pagefill_engine_test.cpp LIBS pagefill_lib)
zept_unit_test(pagefill_clients_test pagefill_clients_test.cpp LIBS pagefill_lib)
zept_unit_test(cgi_common_api_test cgi_common_api_test.cpp)
