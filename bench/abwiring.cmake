# msgcore with 20,000 contacts: GUI round trips of the listings against a
# trivial command, resident memory against an empty book. Runs in a sandbox.
zept_benchmark(abwiring_bench abwiring_bench.cpp LIBS zept_test_support)
add_dependencies(abwiring_bench msgcore)
