# formgate: form decoding with the Send SMS texts and the answer documents
# built from them; the session file as logins read and rewrite it.
zept_fuzz_target(formgate_form_fuzz formgate_form_fuzz.cpp LIBS formgate_lib)
zept_fuzz_target(formgate_session_fuzz formgate_session_fuzz.cpp LIBS formgate_lib)
zept_fuzz_target(formgate_rights_fuzz formgate_rights_fuzz.cpp LIBS formgate_lib)
