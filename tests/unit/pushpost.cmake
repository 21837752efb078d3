# pushpost: the texts it speaks, the notices it takes, its log copies.
zept_unit_test(pushpost_test ${CMAKE_CURRENT_LIST_DIR}/pushpost_test.cpp LIBS pushpost_lib)
