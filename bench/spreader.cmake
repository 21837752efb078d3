# Jobs dispatched per second to a local slave that answers at once, against
# the same requests from a plain TCP client (the ratio is the balancer's cost).
zept_benchmark(spreader_bench spreader_bench.cpp LIBS spreader_lib)
