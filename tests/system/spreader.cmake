# The load balancer between three units on a private network (scripts/cluster).
set(ZEPT_SPREADER_CLUSTER_PROGRAMS spreader msgcore mlink modemsim cfgd pagefill zept-send cfgd-cmd zept-passwd)
if(TARGET sendapi)
  list(APPEND ZEPT_SPREADER_CLUSTER_PROGRAMS sendapi)
endif()
zept_system_test(spreader_cluster_test spreader_cluster_test.cpp DEPENDS ${ZEPT_SPREADER_CLUSTER_PROGRAMS})
target_include_directories(spreader_cluster_test PRIVATE ${CMAKE_SOURCE_DIR}/tests/unit)
# The program itself against a stand-in for msgcore: start-up, reload, end.
zept_system_test(spreader_program_test spreader_program_test.cpp DEPENDS spreader)
