zept_benchmark(txvault_bench txvault_bench.cpp LIBS txvault_lib)
