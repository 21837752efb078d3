# The web glue's readers of page addresses, posted forms and the start page.
zept_fuzz_target(webglue_request_fuzz webglue_request_fuzz.cpp LIBS zept_web)
