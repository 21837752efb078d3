# formgate run as the web server runs it (CGI environment, body on standard
# input) against a sandboxed unit with cfgd and msgcore.
zept_system_test(formgate_system_test formgate_system_test.cpp DEPENDS formgate cfgd msgcore msgcore_fake_mlink zept-passwd)
