# pushpost: the answers of servers and its socket's commands; the post body
# rxvault builds, with its encodings.
zept_fuzz_target(pushpost_answer_fuzz pushpost_answer_fuzz.cpp LIBS pushpost_lib)
zept_fuzz_target(pushpost_body_fuzz pushpost_body_fuzz.cpp LIBS pushpost_lib rxvault_lib)
