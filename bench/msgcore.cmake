# msgcore's job queue and GUI port against the bare operations under them.
zept_benchmark(msgcore_bench msgcore_bench.cpp LIBS msgcore_lib)
