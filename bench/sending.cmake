# Request expansion into the job file against a std::set baseline.
zept_benchmark(sending_bench sending_bench.cpp LIBS msgcore_lib)
