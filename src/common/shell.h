// The one way programs run shell commands and outside programs.
//
// Every word that comes from outside must be validated or passed through
// shell_quote() before it becomes part of a command line.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

// Sets LC_ALL=C for this process and everything it starts.
void use_c_locale();

// `word` as one shell word: wrapped in single quotes, an embedded single
// quote written as '\''.
std::string shell_quote(std::string_view word);

// The words quoted and joined by blanks.
std::string shell_join(std::initializer_list<std::string_view> words);

// Runs `command` through /bin/sh (system()). Returns the exit status, 128 +
// the signal number when the shell was killed, -1 when it could not run.
int run_shell(const std::string& command);

// Runs a program with arguments, no shell involved, and waits for it. Same
// results as run_shell().
int run_program(const std::vector<std::string>& argv);

// Runs a program with arguments, no shell involved, its standard error
// thrown away, and returns what it wrote to standard output (the first
// `limit` bytes; the rest is read and dropped so the program never blocks).
// None when it could not run or did not exit with status 0.
std::optional<std::string> program_output(const std::vector<std::string>& argv, size_t limit = 65536);

}  // namespace zept
