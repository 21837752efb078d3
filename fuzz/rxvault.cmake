# rxvault: polling requests, inbox records, page requests, legacy files.
zept_fuzz_target(rxvault_fuzz ${CMAKE_CURRENT_LIST_DIR}/rxvault_fuzz.cpp LIBS rxvault_lib)
