# The send interface in a whole unit: curl and bare lines through sendapi,
# pagefill and msgcore to the simulated modem; bad input and slow clients.
if(TARGET sendapi)
  zept_system_test(sendapi_system_test sendapi_system_test.cpp
                   DEPENDS sendapi msgcore mlink modemsim txvault cfgd cfgd-cmd pagefill zept-passwd)
endif()
