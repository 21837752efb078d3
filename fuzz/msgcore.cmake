# msgcore's readers of GUI commands and load balancer messages.
zept_fuzz_target(msgcore_gui_fuzz msgcore_gui_fuzz.cpp LIBS msgcore_lib)
# Received messages and interface trigger requests through the message processor.
zept_fuzz_target(message_processor_fuzz message_processor_fuzz.cpp LIBS msgcore_lib)
