# Push delivery: building post bodies, and posting them to a local lighttpd
# against curl's posts of the same bodies.
zept_benchmark(pushpost_bench ${CMAKE_CURRENT_LIST_DIR}/pushpost_bench.cpp
  LIBS pushpost_lib rxvault_lib zept_push_test_support)
