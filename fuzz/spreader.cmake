# The load balancer's slave answers, lb_conf lines and job files.
zept_fuzz_target(spreader_fuzz spreader_fuzz.cpp LIBS spreader_lib)
