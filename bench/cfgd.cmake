zept_benchmark(cfgd_bench cfgd_bench.cpp LIBS cfgd_lib)
target_compile_definitions(cfgd_bench PRIVATE ZEPT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
