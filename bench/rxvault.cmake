# rxvault: storing, fetching and trimming the inbox.
zept_benchmark(rxvault_bench ${CMAKE_CURRENT_LIST_DIR}/rxvault_bench.cpp LIBS rxvault_lib)
