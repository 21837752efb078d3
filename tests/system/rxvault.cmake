# rxvault in a unit root, fed as msgcore feeds it, read as the polling
# client and the web pages read it.
zept_system_test(rxvault_system_test ${CMAKE_CURRENT_LIST_DIR}/rxvault_system_test.cpp
  DEPENDS rxvault recvapi-client)
