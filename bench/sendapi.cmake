# The send interface: a /sendmsg request answered by sendapi against the same
# request answered by a trivial CGI under lighttpd, in the same run.
if(TARGET sendapi)
  zept_benchmark(sendapi_bench ${CMAKE_CURRENT_LIST_DIR}/sendapi_bench.cpp LIBS zept_test_support)
  add_dependencies(sendapi_bench sendapi zept-passwd)
endif()
