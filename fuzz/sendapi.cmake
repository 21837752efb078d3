# The send interface: its request parameters (both readings, the checks and
# the request file they make) and the framing of HTTP requests and bare lines.
if(TARGET sendapi_lib)
  zept_fuzz_target(sendapi_params_fuzz sendapi_params_fuzz.cpp LIBS sendapi_lib)
  zept_fuzz_target(sendapi_framing_fuzz sendapi_framing_fuzz.cpp LIBS sendapi_lib)
endif()
