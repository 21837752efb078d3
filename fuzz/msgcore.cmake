# msgcore's readers of GUI commands and load balancer messages.
zept_fuzz_target(msgcore_gui_fuzz msgcore_gui_fuzz.cpp LIBS msgcore_lib)
