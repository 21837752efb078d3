# pushpost against lighttpd, a scripted HTTP server and a raw TCP server.
zept_system_test(push_servers_test ${CMAKE_CURRENT_LIST_DIR}/push_servers_test.cpp
  LIBS zept_push_test_support DEPENDS pushpost push_test_server)
# Received messages from the simulated modem to the customer's lighttpd.
zept_system_test(push_e2e_test ${CMAKE_CURRENT_LIST_DIR}/push_e2e_test.cpp
  LIBS zept_push_test_support DEPENDS msgcore mlink modemsim rxvault pushpost)
