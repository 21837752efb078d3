#include "shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_support.h"

using namespace zept;

TEST(Shell, QuotedWordsReachTheCommandUnchanged) {
  test::TempDir dir;
  const char* words[] = {"plain", "two words", "it's", "$(touch pwned)", "`id`", "a;b|c&d",
                         "*", "\\back\\", "\"dq\"", "new\nline", ""};
  for (const char* word : words) {
    std::string out = dir / "out";
    int rc = run_shell("printf '%s' " + shell_quote(word) + " > " + shell_quote(out));
    EXPECT_EQ(rc, 0) << word;
    EXPECT_EQ(test::read_file(out), word);
  }
  EXPECT_FALSE(test::path_exists("pwned"));
}

TEST(Shell, JoinQuotesEveryWordAndStatusesAreDecoded) {
  EXPECT_EQ(shell_join({"mv", "-f", "a b", "c"}), "'mv' '-f' 'a b' 'c'");
  EXPECT_EQ(run_shell("exit 3"), 3);
  EXPECT_EQ(run_shell("kill -9 $$"), 128 + 9);
  EXPECT_EQ(run_shell(std::string("true\0rm -rf x", 13)), -1);
  EXPECT_EQ(run_program({"/bin/sh", "-c", "exit 4"}), 4);
  EXPECT_EQ(run_program({"/no/such/program"}), -1);
  EXPECT_EQ(run_program({}), -1);
}

TEST(Shell, CommandsRunInTheCLocale) {
  use_c_locale();
  test::TempDir dir;
  std::string out = dir / "locale";
  ASSERT_EQ(run_shell("echo \"$LC_ALL\" > " + shell_quote(out)), 0);
  EXPECT_EQ(test::read_file(out), "C\n");
}

TEST(Shell, ProgramOutputIsCapturedWithoutAShell) {
  // The words reach the program as they are: nothing is expanded.
  EXPECT_EQ(program_output({"/bin/echo", "$(id)", "a;b"}), "$(id) a;b\n");
  // Standard error is dropped; a failing or missing program gives nothing.
  EXPECT_EQ(program_output({"/bin/sh", "-c", "echo out; echo err >&2"}), "out\n");
  EXPECT_EQ(program_output({"/bin/sh", "-c", "echo partial; exit 1"}), std::nullopt);
  EXPECT_EQ(program_output({"/no/such/program"}), std::nullopt);
  EXPECT_EQ(program_output({}), std::nullopt);
  // Output beyond the limit is read and dropped, so a talkative program ends.
  std::optional<std::string> head = program_output({"/bin/sh", "-c", "yes | head -c 200000"}, 10);
  EXPECT_EQ(head, "y\ny\ny\ny\ny\n");
  // A descriptor left open without close-on-exec stays with the caller.
  int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  std::string fd_path = "/proc/self/fd/" + std::to_string(leaked);
  EXPECT_EQ(program_output({"/bin/sh", "-c", "test -e " + fd_path + " && echo open || echo closed"}), "closed\n");
  close(leaked);
}
