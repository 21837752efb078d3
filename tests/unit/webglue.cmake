# The web server glue's decisions: page addresses, posted forms, sessions.
zept_unit_test(web_request_test web_request_test.cpp LIBS zept_web)
