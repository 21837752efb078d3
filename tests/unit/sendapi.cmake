# The send interface: its request parameters, framing, checks and service.
if(TARGET sendapi_lib)
  zept_unit_test(sendapi_test sendapi_params_test.cpp sendapi_framing_test.cpp sendapi_checks_test.cpp
                 sendapi_service_test.cpp LIBS sendapi_lib)
endif()
