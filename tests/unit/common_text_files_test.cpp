/*
 * Pins the exact rules of the small helpers for numbers, delimited fields and whole-file writes.
 * Number and field cases are tables that set strict parsing against lenient parsing, and ended
 * records against separated ones. The file tests work in a temporary directory and look at
 * content, mode and file type after each call, with symbolic links as the main edge case.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fields.h"
#include "file_write.h"
#include "test_support.h"
#include "whole_number.h"

using namespace zept;
using zept::test::TempDir;

namespace {

// Copies the views into owning strings so they can be compared with the expected vectors; the text
// behind the views must still be alive at this point.
std::vector<std::string> strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

}  // namespace

TEST(WholeNumber, OnlyAWholeInRangeDecimalTextIsANumber) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  const Case cases[] = {
      {"0", 0},       {"42", 42},   {"-7", -7},   {"", std::nullopt},  {" 1", std::nullopt},
      {"1 ", std::nullopt}, {"+1", std::nullopt}, {"1x", std::nullopt}, {"0x10", std::nullopt},
      {"2147483647", 2147483647}, {"2147483648", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_whole_number<int>(c.text), c.value) << c.text;
  // A negative text is refused for an unsigned type, not wrapped to a large number.
  EXPECT_EQ(parse_whole_number<unsigned>("-1"), std::nullopt);
  // The form with an output argument must leave the variable alone when parsing fails, so a
  // default set beforehand survives.
  int kept = 5;
  EXPECT_FALSE(parse_whole_number("x", kept));
  EXPECT_EQ(kept, 5);
}

TEST(WholeNumber, LeadingNumberReadsAsAtoiDoesWithoutOverflow) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // Reading stops at the first character that is no digit, and huge values are held at plus or
  // minus 1000000000, so they never overflow an int.
  const Case cases[] = {
      {"12abc", 12}, {"  -3;", -3}, {"+8", 8}, {"\t9", 9}, {"abc", std::nullopt}, {"", std::nullopt},
      {"-", std::nullopt}, {"99999999999999", 1000000000}, {"-99999999999999", -1000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_leading_number(c.text), c.value) << c.text;
  EXPECT_EQ(leading_number_or_zero("none"), 0);
}

TEST(Fields, EndedAndSeparatedFormsSplitAsTheirRecordsAreWritten) {
  struct Case {
    const char* text;
    std::vector<std::string> ended;
    std::vector<std::string> separated;
  };
  // The forms differ in text after the last delimiter: for "a^|^b" the ended form drops b as
  // unfinished, the separated form keeps it. A closing delimiter adds no empty field in either,
  // and a partial one such as ^| is ordinary text.
  const Case cases[] = {
      {"", {}, {}},
      {"a", {}, {"a"}},
      {"a^|^", {"a"}, {"a"}},
      {"a^|^b", {"a"}, {"a", "b"}},
      {"a^|^^|^b^|^", {"a", "", "b"}, {"a", "", "b"}},
      {"^|^", {""}, {""}},
      {"a^|^^|^", {"a", ""}, {"a", ""}},
      {"a^|b^|^", {"a^|b"}, {"a^|b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(strings(split_ended_fields(c.text)), c.ended) << c.text;
    EXPECT_EQ(strings(split_separated_fields(c.text)), c.separated) << c.text;
  }
  std::vector<std::string_view> pieces = split_separated_fields("SMSG^|^x^|^a^|^b^|^0");
  // The range is half open: pieces 2 and 3 are joined and piece 4 is left out, with no delimiter
  // at the end.
  EXPECT_EQ(join_separated_fields(pieces, 2, 4), "a^|^b");
  EXPECT_EQ(join_ended_fields({"x", "y"}), "x^|^y^|^");
  EXPECT_EQ(strings(split_ended_fields("1]|[2]|[", kListDelimiter)), (std::vector<std::string>{"1", "2"}));
}

TEST(FileWrite, ReplacingKeepsTheModeAndNeverWritesThroughALink) {
  TempDir dir;
  std::string target = dir / "settings";
  zept::test::write_file(target, "old\n");
  // A mode that a newly created file would not normally get, so the check below shows it was
  // carried over.
  chmod(target.c_str(), 0600);
  ASSERT_TRUE(replace_file_whole(target, "new\n"));
  EXPECT_EQ(zept::test::read_file(target), "new\n");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::string outside = dir / "outside";
  zept::test::write_file(outside, "keep");
  std::string link = dir / "linked";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);
  // The link itself gives way to a new file; the file it pointed to keeps its content.
  ASSERT_TRUE(replace_file_whole(link, "mine"));
  EXPECT_EQ(zept::test::read_file(outside), "keep");
  EXPECT_EQ(zept::test::read_file(link), "mine");

  EXPECT_FALSE(replace_file_whole(dir / "missing-dir/file", "x"));
}

TEST(FileWrite, NewFilesAreNeverMadeThroughAnExistingNameOrLink) {
  TempDir dir;
  std::string outside = dir / "outside";
  zept::test::write_file(outside, "keep");
  std::string link = dir / "planted";
  ASSERT_EQ(symlink(outside.c_str(), link.c_str()), 0);

  // An existing name is refused even when it is a link, so nothing is written to its target.
  EXPECT_FALSE(create_new_file(link, "x"));
  EXPECT_EQ(zept::test::read_file(outside), "keep");
  ASSERT_TRUE(recreate_file(link, "fresh"));
  EXPECT_EQ(zept::test::read_file(outside), "keep");
  EXPECT_EQ(zept::test::read_file(link), "fresh");
  struct stat info {};
  // lstat looks at the name itself. stat would follow a link and report a regular file even if the
  // link were still there.
  ASSERT_EQ(lstat(link.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));

  std::string made = dir / "made";
  ASSERT_TRUE(create_new_file(made, "one", 0600));
  EXPECT_FALSE(create_new_file(made, "two"));
  EXPECT_EQ(zept::test::read_file(made), "one");
}
