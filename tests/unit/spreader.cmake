# The load balancer's rules, and its dispatch against fake slaves on loopback.
zept_unit_test(spreader_rules_test spreader_rules_test.cpp LIBS spreader_lib)
zept_unit_test(spreader_dispatch_test spreader_dispatch_test.cpp SANDBOX LIBS spreader_lib)
