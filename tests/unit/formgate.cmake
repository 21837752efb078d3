# formgate: form decoding, answer documents, the Send SMS, CSV and command
# steps of a post, and the web login.
zept_unit_test(formgate_test formgate_form_test.cpp formgate_post_test.cpp formgate_login_test.cpp
               formgate_rights_test.cpp
               LIBS formgate_lib)
