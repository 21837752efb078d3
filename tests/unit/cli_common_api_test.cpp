/*
 * Runs the line-based file helpers on small files and compares both the return value and the whole
 * file afterwards, so a stray change to a neighbouring line shows up. Most tests write a file
 * under the fixture's temporary directory, call one helper and read the file back. The address and
 * text helpers need no files and are driven from tables of input and expected result. The route
 * lookup reads a fixed path, so it is run in a separate probe program whose root is set through
 * the environment.
 */
#include "cli_common_api.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "test_support.h"

using namespace zept;
using zept::test::read_file;
using zept::test::TempDir;
using zept::test::write_file;

namespace {

// These tests run without a unit root, so unit paths are host paths and the
// temporary files go to the host's /tmp.
class CliFiles : public ::testing::Test {
 protected:
  // The directory has to exist before a test starts, because some helpers are expected to create a
  // missing file in it.
  void SetUp() override { std::filesystem::create_directories(dir_ / "var/config"); }
  // Only builds a path and creates nothing, so file("missing") names a file that is truly absent.
  std::string file(const std::string& name) { return dir_ / ("var/config/" + name); }
  TempDir dir_;
};

// Counts by name prefix, so a test can compare the number before and after a call instead of
// expecting none, as /tmp may already hold such files.
int count_temporary_files(const std::string& directory, const std::string& prefix) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    if (entry.path().filename().string().starts_with(prefix)) ++count;
  return count;
}

}  // namespace

TEST_F(CliFiles, SetKeyValueMatchesWholeKeyAndAppendsNewKeys) {
  std::string path = file("conf");
  write_file(path, "a=1\nab=2\n");
  // The key has to match everything before the equals sign: "a" changes a=1 but must leave ab=2
  // alone.
  EXPECT_EQ(cli_set_key_value(path, "a", "9"), 1);
  EXPECT_EQ(read_file(path), "a=9\nab=2\n");
  // No line has this key, so the pair goes at the end. The result is 1 here as well, so it does
  // not tell a replacement from an append.
  EXPECT_EQ(cli_set_key_value(path, "c", "3"), 1);
  EXPECT_EQ(read_file(path), "a=9\nab=2\nc=3\n");
}

TEST_F(CliFiles, SetKeyValueReplacesEveryMatchingLineAndCreatesMissingFile) {
  std::string path = file("conf");
  write_file(path, "k=1\nx=0\nk=2\n");
  // Duplicate keys are all rewritten and not merged: both k lines become k=v, and x=0 keeps its
  // place between them.
  EXPECT_EQ(cli_set_key_value(path, "k", "v"), 1);
  EXPECT_EQ(read_file(path), "k=v\nx=0\nk=v\n");

  std::string missing = file("new");
  EXPECT_EQ(cli_set_key_value(missing, "status", "enable"), 1);
  EXPECT_EQ(read_file(missing), "status=enable\n");
}

TEST_F(CliFiles, AppendingAfterALastLineWithoutNewlineKeepsLinesApart) {
  std::string path = file("conf");
  // The last line has no newline. Unless one is put in first, the append would give a=1b=2, a
  // single line with a wrong value.
  write_file(path, "a=1");
  EXPECT_EQ(cli_set_key_value(path, "b", "2"), 1);
  EXPECT_EQ(read_file(path), "a=1\nb=2\n");
  write_file(path, "x");
  EXPECT_EQ(cli_add_line(path, "y"), 1);
  EXPECT_EQ(read_file(path), "x\ny\n");
}

TEST_F(CliFiles, SetKeyValueQuotesPathsForTheShellMove) {
  // The apostrophe and the $(...) in this name mean something to a shell. If the path reached one
  // without proper quoting, touch would run and leave a file named pwned in the working directory,
  // which the last check looks for.
  std::string path = dir_ / "var/config/it's $(touch pwned) conf";
  write_file(path, "a=1\n");
  EXPECT_EQ(cli_set_key_value(path, "a", "2"), 1);
  EXPECT_EQ(read_file(path), "a=2\n");
  EXPECT_FALSE(test::path_exists("pwned"));
}

TEST_F(CliFiles, GetKeyValueNeedsTheEqualsSignRightAfterTheKey) {
  std::string path = file("conf");
  // Looking for "a" passes over ab=2 (longer key) and "a =3" (a space before the equals sign),
  // takes a=1, and never gets to a=second because the first match wins.
  write_file(path, "ab=2\na =3\na=1\na=second\n");
  std::string value;
  EXPECT_EQ(cli_get_key_value(path, "a", value), 1);
  EXPECT_EQ(value, "1");
  // "b" does not match the tail of "ab". An absent key, a missing file and an empty key all give
  // the same 0.
  EXPECT_EQ(cli_get_key_value(path, "b", value), 0);
  EXPECT_EQ(cli_get_key_value(file("missing"), "a", value), 0);
  EXPECT_EQ(cli_get_key_value(path, "", value), 0);
}

TEST_F(CliFiles, GetOptionValueNeedsASpaceAfterTheKey) {
  std::string path = file("opts");
  // "ports 99" starts with the key but has an s where the space must be, so the value comes from
  // the second line.
  write_file(path, "ports 99\nport 80\nport\n");
  std::string value;
  EXPECT_EQ(cli_get_option_value(path, "port", value), 1);
  EXPECT_EQ(value, "80");
}

TEST_F(CliFiles, GetKeyValuesReadsSeveralKeysInOnePass) {
  std::string path = file("conf");
  write_file(path, "ip=10.0.0.1\nmask=255.0.0.0\nipx=1\ngw=10.0.0.254\n");
  std::vector<std::string> values;
  // Values come back in the order of the requested keys, not of the file: gw is the last line yet
  // fills values[0]. A key that is not found leaves an empty string in its place and the call
  // still returns 1, so ipx=1 must not be taken for ip.
  EXPECT_EQ(cli_get_key_values(path, 3, {"gw", "ip", "none"}, values), 1);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], "10.0.0.254");
  EXPECT_EQ(values[1], "10.0.0.1");
  EXPECT_EQ(values[2], "");
  // The list ends at its first empty key, and at the count.
  EXPECT_EQ(cli_get_key_values(path, 5, {"mask", "", "ip"}, values), 1);
  // The vector held three values from the call before; one is left, so each call starts the list
  // afresh instead of adding to it.
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(cli_get_key_values(path, 1, {"mask", "ip"}, values), 1);
  EXPECT_EQ(values.size(), 1u);
  EXPECT_EQ(cli_get_key_values(file("missing"), 1, {"ip"}, values), 0);
  // An empty key list gives 0 although the file can be read.
  EXPECT_EQ(cli_get_key_values(path, 1, {}, values), 0);
}

TEST_F(CliFiles, WriteToOptionsFileModesAndPrefixMatching) {
  // A value of nullopt writes the key alone, without a space. As the cases show, mode 0 replaces
  // lines that start with the key and mode 1 replaces lines that hold a colon; both append when no
  // line qualifies.
  struct Case {
    const char* before;
    const char* key;
    std::optional<std::string> value;
    int mode;
    const char* after;
  };
  // The first case pins the prefix match: "ports 1" also starts with "port", so it turns into a
  // second "port 81". The key=value helper, by contrast, compares whole keys.
  const Case cases[] = {
      {"port 80\nports 1\nhost x\n", "port", "81", 0, "port 81\nport 81\nhost x\n"},
      {"host x\n", "port", "81", 0, "host x\nport 81\n"},
      {"host x\n", "flag", std::nullopt, 0, "host x\nflag\n"},
      {"a:b\nkeep\nc:d\n", "none", std::nullopt, 1, "none\nkeep\nnone\n"},
      {"keep\n", "none", std::nullopt, 1, "keep\nnone\n"},
  };
  for (const Case& c : cases) {
    std::string path = file("opts");
    write_file(path, c.before);
    EXPECT_EQ(cli_write_to_options_file(path, c.key, c.value, c.mode), "SUCCESS") << c.before;
    EXPECT_EQ(read_file(path), c.after) << c.before;
  }
  std::string created = file("created");
  EXPECT_EQ(cli_write_to_options_file(created, "port", std::string("80"), 0), "SUCCESS");
  EXPECT_EQ(read_file(created), "port 80\n");
  // A missing file is created, but missing directories are not, so this write ends in ERROR.
  EXPECT_EQ(cli_write_to_options_file(dir_ / "no/such/dir/f", "port", std::nullopt, 0), "ERROR");
}

TEST_F(CliFiles, AddLineAndLineExists) {
  std::string path = file("list");
  write_file(path, "one\ntwo\n");
  EXPECT_EQ(cli_line_exists(path, "two"), 1);
  // The comparison covers the whole line, so the beginning of "two" is not enough.
  EXPECT_EQ(cli_line_exists(path, "tw"), 0);
  // Adding a line that is already there counts as success and leaves the file as it was, so
  // repeated calls do not pile up duplicates.
  EXPECT_EQ(cli_add_line(path, "two"), 1);
  EXPECT_EQ(read_file(path), "one\ntwo\n");
  EXPECT_EQ(cli_add_line(path, "three"), 1);
  EXPECT_EQ(read_file(path), "one\ntwo\nthree\n");
  // Unlike cli_set_key_value, adding a line needs an existing file and must not create one.
  EXPECT_EQ(cli_add_line(file("missing"), "x"), 0);
  EXPECT_FALSE(test::path_exists(file("missing")));
  EXPECT_EQ(cli_add_line(path, ""), 0);
  EXPECT_EQ(cli_line_exists(file("missing"), "x"), 0);
}

TEST_F(CliFiles, RemoveOnceRemovesTheFirstEqualLineRemoveLineRemovesAll) {
  std::string path = file("list");
  // The last line starts with x but is not equal to it, so it stays under both calls. It has no
  // newline here and gains one when the file is written back.
  write_file(path, "x\nkeep\nx\nxx");
  EXPECT_EQ(cli_remove_once(path, "x"), 1);
  EXPECT_EQ(read_file(path), "keep\nx\nxx\n");
  // The file is reset because the call above already took one x out; both helpers then start from
  // the same content.
  write_file(path, "x\nkeep\nx\nxx");
  EXPECT_EQ(cli_remove_line(path, "x"), 1);
  EXPECT_EQ(read_file(path), "keep\nxx\n");
  EXPECT_EQ(cli_remove_line(file("missing"), "x"), 0);
  EXPECT_EQ(cli_remove_once(file("missing"), "x"), 0);
}

TEST_F(CliFiles, ReplaceLineReplacesLinesHoldingTheNeedle) {
  std::string path = file("list");
  write_file(path, "alpha 1\nbeta 2\nalphabet\n");
  // The needle may be just a part of the line, and the whole line is replaced: "alphabet" contains
  // "alpha" and so becomes "gamma 3" too.
  EXPECT_EQ(cli_replace_line(path, "alpha", "gamma 3"), "SUCCESS");
  EXPECT_EQ(read_file(path), "gamma 3\nbeta 2\ngamma 3\n");
  // A replacement that brings its own newline must not leave a blank line behind it.
  EXPECT_EQ(cli_replace_line(path, "beta", "delta\n"), "SUCCESS");
  EXPECT_EQ(read_file(path), "gamma 3\ndelta\ngamma 3\n");

  std::string before = read_file(path);
  // Taken before the failing calls, so the last check can show that none of the ERROR paths leaves
  // a temporary file in /tmp.
  int temporaries = count_temporary_files("/tmp", "cm-cli-common-api-rpln-");
  EXPECT_EQ(cli_replace_line(path, "nowhere", "x"), "ERROR");
  EXPECT_EQ(read_file(path), before);
  EXPECT_EQ(cli_replace_line(path, "", "x"), "ERROR");
  EXPECT_EQ(cli_replace_line("", "a", "x"), "ERROR");
  EXPECT_EQ(cli_replace_line(file("missing"), "a", "x"), "ERROR");
  EXPECT_EQ(count_temporary_files("/tmp", "cm-cli-common-api-rpln-"), temporaries);
}

TEST_F(CliFiles, StringSearchAndReplaceChangesWholeFieldsOnly) {
  std::string path = file("groups");
  write_file(path, "g1:bob:bobby:bob\nbob alone\nx::bob:\n");
  // Success is 0 and failure -1 here, while the helpers above use 1 and 0.
  EXPECT_EQ(string_search_and_replace(path, "bob", "rob", ":"), 0);
  // Empty fields stay where they were; lines without a delimiter are copied.
  EXPECT_EQ(read_file(path), "g1:rob:bobby:rob\nbob alone\nx::rob:\n");
  EXPECT_EQ(string_search_and_replace(file("missing"), "a", "b", ":"), -1);
}

TEST_F(CliFiles, FieldMatchesComparesTheNthFieldWithOptionalWrapping) {
  std::string path = file("table");
  write_file(path, "id1,[+4477],x\nid2,+4488,y\nnodelimiter\n");
  // The members are path, delimiter, field number counted from 1, and the opening and closing
  // characters around the field, with '\0' for none. Field 2 of the first line is therefore
  // "[+4477]", which is not equal to the bare number.
  FieldFileDescription second{path, ",", 2, '\0', '\0'};
  EXPECT_EQ(cli_field_matches("+4488", second), 1);
  EXPECT_EQ(cli_field_matches("+4477", second), 0);
  // With the brackets given, they are taken into account and the bare number matches.
  FieldFileDescription wrapped{path, ",", 2, '[', ']'};
  EXPECT_EQ(cli_field_matches("+4477", wrapped), 1);
  // No line has nine fields; a line that is too short counts as no match, not as an error.
  FieldFileDescription past_end{path, ",", 9, '\0', '\0'};
  EXPECT_EQ(cli_field_matches("x", past_end), 0);
  FieldFileDescription missing{file("missing"), ",", 1, '\0', '\0'};
  EXPECT_EQ(cli_field_matches("x", missing), 0);
}

TEST_F(CliFiles, InterfaceFieldLetters) {
  std::string path = file("ifaces");
  write_file(path, "eth0 192.168.1.10 255.255.255.0\neth1 10.0.0.1 255.0.255.0\n");
  EXPECT_EQ(cli_get_interface_field(path, "eth0", 'i'), "192.168.1.10");
  EXPECT_EQ(cli_get_interface_field(path, "eth0", 'm'), "255.255.255.0");
  EXPECT_EQ(cli_get_interface_field(path, "eth0", 'b'), "192.168.1.10/24");
  EXPECT_EQ(cli_get_interface_field(path, "eth1", 'b'), "ERROR");
  EXPECT_EQ(cli_get_interface_field(path, "eth9", 'i'), "ERROR");
  EXPECT_EQ(cli_get_interface_field(file("missing"), "eth0", 'i'), "ERROR");
}

TEST_F(CliFiles, FailedRenameIsReportedAndLeavesTheTarget) {
  // A directory opens for reading (no lines) but a file cannot be renamed
  // over it, so the rename step fails.
  std::string target = file("adir");
  std::filesystem::create_directories(target);
  // Capturing has to start before the call and be read right after it, or the message would go to
  // the test's own output.
  testing::internal::CaptureStderr();
  int rc = cli_remove_line(target, "x");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(rc, 0);
  // Only the beginning is compared; it names the function and the step that failed.
  EXPECT_TRUE(err.starts_with("cm/cli_common_api:cli_remove_line:rename: ")) << err;
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

TEST(CliAddress, ValidHostIp) {
  // The first number may go up to 223, since 224 starts the multicast range, and a last number of
  // 255 is refused. 99999999999 does not fit an int and must be refused, not wrapped to some valid
  // value.
  const std::pair<const char*, int> cases[] = {
      {"10.0.0.1", 1},  {"0.1.2.3", 1},   {"223.255.255.254", 1}, {"224.0.0.1", 0},
      {"10.0.0.255", 0}, {"10.0.0.1x", 0}, {"256.1.1.1", 0},       {"1.2.3", 0},
      {"1.2.3.4.5", 0}, {"", 0},          {"1..2.3", 0},          {" 1.2.3.4", 0},
      {"-1.2.3.4", 0},  {"99999999999.1.1.1", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(cli_valid_host_ip(text), expected) << text;
}

TEST(CliAddress, MaskToPrefix) {
  const std::pair<const char*, int> cases[] = {
      {"255.255.255.0", 24}, {"255.255.255.255", 32}, {"255.0.255.0", 0}, {"128.0.0.0", 1},
      {"255.255.240.0", 20}, {"127.0.0.0", 0},        {"0.0.0.0", 0},     {"255.255.255.0x", 0},
      {"255.255.256.0", 0},  {"", 0},                 {"255.254.255.0", 0},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(cli_mask_to_prefix(text), expected) << text;
}

TEST(CliAddress, PrefixToMask) {
  // For 20, two octets are full and four bits remain, 11110000, which is 240. Numbers out of range
  // are held at the nearest end, so -3 acts as 0 and 40 as 32; text without a number acts as 0.
  const std::pair<const char*, const char*> cases[] = {
      {"20", "255.255.240.0"}, {"0", "0.0.0.0"},  {"-3", "0.0.0.0"},      {"32", "255.255.255.255"},
      {"40", "255.255.255.255"}, {"1", "128.0.0.0"}, {"24", "255.255.255.0"}, {"abc", "0.0.0.0"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(cli_prefix_to_mask(text), expected) << text;
}

TEST(CliText, IsEnableDisable) {
  // Every beginning of "enable" or "disable" passes, the empty text included; "enabled" is longer
  // than the word and fails.
  const std::pair<const char*, int> cases[] = {
      {"", 1}, {"e", 1}, {"enable", 1}, {"dis", 1}, {"disable", 1}, {"enabled", 0}, {"x", 0},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(cli_is_enable_disable(text), expected) << text;
}

TEST(CliText, SplitWords) {
  std::vector<std::string> words;
  // Leading and repeated blanks make no empty words, but the blank at the end leaves an empty last
  // element that is not counted: the result is 3 while the vector holds 4. The return value is the
  // number of words, not words.size().
  EXPECT_EQ(cli_split_words("  set  ip 10.0.0.1 ", words, " "), 3);
  EXPECT_EQ(words, (std::vector<std::string>{"set", "ip", "10.0.0.1", ""}));
  // Each character of the last argument is a delimiter of its own, not part of one longer
  // separator.
  EXPECT_EQ(cli_split_words("a,b;c", words, ",;"), 3);
  EXPECT_EQ(cli_split_words("", words, " "), 0);
  EXPECT_EQ(words, (std::vector<std::string>{""}));
  // Only the first 255 characters are split.
  std::string long_text = std::string(300, 'a');
  EXPECT_EQ(cli_split_words(long_text, words, " "), 1);
  EXPECT_EQ(words[0].size(), 255u);
}

TEST_F(CliFiles, LongLinesAreKeptWhole) {
  std::string path = file("conf");
  // Longer than a usual fixed line buffer. Changing the short key must copy this line unbroken,
  // and reading it must return all 3000 characters.
  std::string long_value(3000, 'v');
  write_file(path, "big=" + long_value + "\na=1\n");
  EXPECT_EQ(cli_set_key_value(path, "a", "2"), 1);
  EXPECT_EQ(read_file(path), "big=" + long_value + "\na=2\n");
  std::string value;
  EXPECT_EQ(cli_get_key_value(path, "big", value), 1);
  EXPECT_EQ(value, long_value);
}

TEST_F(CliFiles, EmptyArgumentsAreRefusedWithoutTouchingFiles) {
  std::string path = file("conf");
  write_file(path, "a=1\n");
  // Set beforehand so that a refused lookup that still writes to its output is noticed.
  std::string value = "unchanged";
  EXPECT_EQ(cli_set_key_value("", "a", "1"), 0);
  EXPECT_EQ(cli_set_key_value(path, "", "1"), 0);
  EXPECT_EQ(cli_get_key_value("", "a", value), 0);
  EXPECT_EQ(cli_get_option_value(path, "", value), 0);
  EXPECT_EQ(value, "unchanged");
  EXPECT_EQ(cli_write_to_options_file("", "k", std::nullopt, 0), "ERROR");
  EXPECT_EQ(cli_write_to_options_file(path, "", std::nullopt, 0), "ERROR");
  EXPECT_EQ(cli_add_line("", "x"), 0);
  EXPECT_EQ(cli_line_exists("", "x"), 0);
  EXPECT_EQ(cli_remove_line("", "x"), 0);
  EXPECT_EQ(cli_remove_once("", "x"), 0);
  EXPECT_EQ(string_search_and_replace("", "a", "b", ":"), -1);
  // An empty search text is no error here: the call returns 0 and changes nothing.
  EXPECT_EQ(string_search_and_replace(path, "", "b", ":"), 0);
  // Field numbers start at 1, so 0 matches nothing even though the file holds an "a" field.
  EXPECT_EQ(cli_field_matches("a", FieldFileDescription{path, "=", 0, '\0', '\0'}), 0);
  EXPECT_EQ(cli_field_matches("a", FieldFileDescription{path, "", 1, '\0', '\0'}), 0);
  EXPECT_EQ(cli_get_interface_field("", "eth0", 'i'), "ERROR");
  // One check at the end covers every refused call above that was given this path.
  EXPECT_EQ(read_file(path), "a=1\n");
}

// The routes file is a fixed unit path, so the probe reads it inside a root.
TEST(CliRoutes, GetRouteMatchesTheSecondWord) {
  TempDir root;
  std::filesystem::create_directories(root / "var/config");
  write_file(root / "var/config/routes",
             "net 10.1.0.0 192.168.1.1\nnet eth0 192.168.1.254\nhost eth1\nnet eth1 10.0.0.1\n");
  // The root is passed in the child's environment, so the fixed routes path leads into the
  // temporary directory.
  auto route = [&](const char* name) {
    return test::run({test::test_bin_dir() + "/contract_probe", "route", name},
                     {{"ZEPT_ROOT", root.path()}});
  };
  EXPECT_EQ(route("eth0").out, "192.168.1.254\n");
  // "host eth1" also has eth1 as its second word but no address after it; the answer has to come
  // from the later net line.
  EXPECT_EQ(route("eth1").out, "10.0.0.1\n");
  EXPECT_EQ(route("eth9").status, 1);
  // "net" stands only as a first word, so it finds no route.
  EXPECT_EQ(route("net").status, 1);
}
