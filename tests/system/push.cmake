# pushpost against lighttpd, a scripted HTTP server and a raw TCP server.
zept_system_test(push_servers_test ${CMAKE_CURRENT_LIST_DIR}/push_servers_test.cpp
  LIBS zept_push_test_support DEPENDS pushpost push_test_server)
