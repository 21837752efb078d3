# cfgd: the grammar loader on any file, and any command through the unit's
# grammar and every handler in a scratch unit root. The handlers start outside
# commands (killall among them), so that target runs in its own namespaces.
zept_fuzz_target(cfgd_grammar_fuzz cfgd_grammar_fuzz.cpp LIBS cfgd_lib)

add_executable(cfgd_command_fuzz EXCLUDE_FROM_ALL cfgd_command_fuzz.cpp)
set_target_properties(cfgd_command_fuzz PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
target_link_options(cfgd_command_fuzz PRIVATE -fsanitize=fuzzer)
target_link_libraries(cfgd_command_fuzz PRIVATE zept_common cfgd_lib)
target_compile_definitions(cfgd_command_fuzz PRIVATE ZEPT_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(fuzzers cfgd_command_fuzz)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/cfgd_command_fuzz.corpus)
add_test(NAME fuzz.cfgd_command_fuzz
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/sandbox $<TARGET_FILE:cfgd_command_fuzz> -runs=4000
                 -max_total_time=${ZEPT_FUZZ_SECONDS} -max_len=1100 ${CMAKE_BINARY_DIR}/fuzz/cfgd_command_fuzz.corpus
                 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/cfgd_command_fuzz)
