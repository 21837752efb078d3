/*
 * Pins down the exact results of the text helpers: delimiter splitting, trimming, config lookup,
 * file size, SQL quoting and hex dump. Tables of input and expected result go through one helper
 * in a loop, which names the input on failure where the result alone would not show it. Helpers
 * that take a mutable char* get a writable copy instead of a literal. The config and file size
 * tests work on real files in a TempDir, and the tests of debug output capture stderr around the
 * call.
 */
#include "parsing.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_support.h"

using namespace zept;
using zept::test::TempDir;
using zept::test::write_file;

namespace {

// All fields split_next returns for `text`, in order.
std::vector<std::string> split_all(std::string text, const char* delimiter) {
  // split_next takes a mutable char*, so the text goes into a writable buffer. The vector adds no
  // terminating NUL of its own.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  std::vector<std::string> fields;
  char* position = nullptr;
  // The first call passes the text, the later ones null, so that the search goes on from position.
  // An empty field is a non-null pointer to "" and does not end the loop; only a missing delimiter
  // does.
  for (char* field = split_next(buffer.data(), delimiter, &position); field;
       field = split_next(nullptr, delimiter, &position))
    fields.emplace_back(field);
  return fields;
}

}  // namespace

TEST(SplitNext, LastFieldNeedsATrailingDelimiter) {
  using Fields = std::vector<std::string>;
  // A field counts only when a delimiter closes it: "a^|^b^|^c" gives a and b, and c is dropped. A
  // delimiter at the start closes an empty field. In "a^|b^|^" the partial delimiter stays part of
  // the text.
  const std::pair<const char*, Fields> cases[] = {
      {"a^|^b^|^c", {"a", "b"}},
      {"a^|^b^|^c^|^", {"a", "b", "c"}},
      {"^|^a^|^", {"", "a"}},
      {"^|^^|^", {"", ""}},
      {"no delimiter", {}},
      {"", {}},
      {"a^|b^|^", {"a^|b"}},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(split_all(text, "^|^"), expected) << text;
    std::vector<std::string> viewed;
    // The string_view splitter must agree with split_next on every row, including the dropped
    // tail.
    for (std::string_view field : split_ended_fields(text, "^|^")) viewed.emplace_back(field);
    EXPECT_EQ(viewed, expected) << text;
  }
}

TEST(SplitNext, NotFoundLeavesThePositionAndBadArgumentsGiveNothing) {
  char text[] = "x^|^rest";
  char* position = nullptr;
  EXPECT_STREQ(split_next(text, "^|^", &position), "x");
  char* held = position;
  char other[] = "nothing here";
  // A non-null text starts a new search, but without a match the saved position must stay where it
  // was, so the earlier text can still be continued.
  EXPECT_EQ(split_next(other, "^|^", &position), nullptr);
  EXPECT_EQ(position, held);
  EXPECT_EQ(split_next(nullptr, "^|^", &position), nullptr);  // "rest" has no delimiter
  // With neither a text nor a saved position there is nowhere to start.
  char* empty_position = nullptr;
  EXPECT_EQ(split_next(nullptr, "^|^", &empty_position), nullptr);
  EXPECT_EQ(split_next(text, "", &position), nullptr);
  EXPECT_EQ(split_next(text, nullptr, &position), nullptr);
  EXPECT_EQ(split_next(text, "^|^", nullptr), nullptr);
}

TEST(SplitNext, GlobalPositionIsSharedAcrossCalls) {
  // The position is kept between calls by split_next_global itself, so only one text can be in
  // progress at a time.
  char text[] = "SMSG^|^+4477^|^hello^|^";
  EXPECT_STREQ(split_next_global(text, "^|^"), "SMSG");
  EXPECT_STREQ(split_next_global(nullptr, "^|^"), "+4477");
  EXPECT_STREQ(split_next_global(nullptr, "^|^"), "hello");
  EXPECT_EQ(split_next_global(nullptr, "^|^"), nullptr);
}

TEST(Trimming, SpacesAndNewlines) {
  EXPECT_STREQ(skip_spaces(" \t\r\n\v\fx y"), "x y");
  EXPECT_STREQ(skip_spaces("   "), "");
  EXPECT_EQ(skip_spaces(static_cast<const char*>(nullptr)), nullptr);

  // Only the tail is cut: " a b " keeps its leading space, and a text of nothing but spaces
  // becomes empty.
  const std::pair<const char*, const char*> trims[] = {
      {"abc \t\r\n", "abc"}, {"    ", ""}, {"", ""}, {" a b ", " a b"}};
  for (const auto& [text, expected] : trims) {
    std::string buffer = text;
    EXPECT_STREQ(trim_trailing_spaces(buffer.data()), expected) << '[' << text << ']';
  }
  EXPECT_EQ(trim_trailing_spaces(nullptr), nullptr);

  // The cut is made at the last newline wherever it stands, and what follows is lost: "a\nb\nc"
  // becomes "a\nb".
  const std::pair<const char*, const char*> cuts[] = {
      {"line\n", "line"}, {"a\nb\nc", "a\nb"}, {"none", "none"}, {"\n", ""}};
  for (const auto& [text, expected] : cuts) {
    std::string buffer = text;
    EXPECT_STREQ(cut_last_newline(buffer.data()), expected);
  }
}

TEST(LameImitationTr, ReplacesAndWritesTheTwoDebugLines) {
  char text[] = "a-b-c";
  testing::internal::CaptureStderr();
  EXPECT_STREQ(lame_imitation_tr(text, '-', '_'), "a_b_c");
  std::string err = testing::internal::GetCapturedStderr();
  // The debug text is compared exactly, down to the two spaces after "exiting". The first line
  // shows the string before the replacement, the second one after it.
  EXPECT_EQ(err,
            "debug: ../common-textwell/parsing: entering lame_imitation_tr(str:[a-b-c], oldc:[-], "
            "newc:[_]\n"
            "debug: ../common-textwell/parsing: exiting  lame_imitation_tr(str:[a_b_c], oldc:[-], "
            "newc:[_]\n");
}

TEST(GetConfigValue, ResultsAndValueRules) {
  TempDir dir;
  std::string path = dir / "conf";
  // A key ends at the first '=' or space, so "eq = padded" keeps "= padded" as its value. The
  // longer key starting with "mung" stands before "mung" itself, to show that a mere prefix does
  // not match.
  write_file(path,
             "# comment\n"
             "mung_outgoing_sms_plus=1\n"
             "spaced key value with spaces\n"
             "eq = padded\n"
             "  lead=x\n"
             "bare\n"
             "mung=2\n");
  char value[64];
  struct Case {
    const char* key;
    int rc;
    const char* value;
  };
  const Case cases[] = {
      {"mung_outgoing_sms_plus", 0, "1"}, {"spaced", 0, "key value with spaces"},
      {"eq", 0, "= padded"},              {"lead", 0, "x"},
      {"bare", 0, ""},                    {"mung", 0, "2"},
      {"missing", -3, nullptr},           {"", -3, nullptr},
  };
  for (const Case& c : cases) {
    // The filler keeps a value left by the previous row from passing as the result of this one.
    std::strcpy(value, "unchanged");
    EXPECT_EQ(get_config_value(path.c_str(), c.key, value, sizeof value), c.rc) << c.key;
    if (c.value) {
      EXPECT_STREQ(value, c.value) << c.key;
    }
  }
  // The codes tell failures apart: -1 for a bad argument, -2 for a file that cannot be opened, -3
  // for a key that is not there. A size of 0 is a bad argument.
  EXPECT_EQ(get_config_value(nullptr, "a", value, 10), -1);
  EXPECT_EQ(get_config_value(path.c_str(), nullptr, value, 10), -1);
  EXPECT_EQ(get_config_value(path.c_str(), "a", nullptr, 10), -1);
  EXPECT_EQ(get_config_value(path.c_str(), "a", value, 0), -1);
  EXPECT_EQ(get_config_value((dir / "missing").c_str(), "a", value, 10), -2);
}

TEST(GetConfigValue, CutsTheValueToTheBufferAndLongLinesToTheReadLimit) {
  TempDir dir;
  std::string path = dir / "conf";
  // An over-long line is read up to 1023 characters; its tail is not taken
  // for a line of its own.
  write_file(path, "key=abcdef\nlong=" + std::string(2000, 'x') + "tail=1\n");
  // Four bytes hold three characters and the NUL. The result is still 0, so the caller is not told
  // that the value was cut.
  char small[4];
  EXPECT_EQ(get_config_value(path.c_str(), "key", small, sizeof small), 0);
  EXPECT_STREQ(small, "abc");
  char one[1];
  EXPECT_EQ(get_config_value(path.c_str(), "key", one, sizeof one), 0);
  EXPECT_STREQ(one, "");
  std::string value;
  EXPECT_EQ(get_config_value(path, "long", value), 0);
  // Of the 1023 characters read, "long=" takes 5, which leaves 1018 for the value.
  EXPECT_EQ(value.size(), 1023u - 5u);
  EXPECT_EQ(get_config_value(path, "tail", value), -3);
}

TEST(FileSize, SizeOrZero) {
  TempDir dir;
  write_file(dir / "f", "12345");
  EXPECT_EQ(file_size((dir / "f").c_str()), 5);
  // A missing file and a null path give 0, just like an empty file, so callers cannot tell these
  // apart.
  EXPECT_EQ(file_size((dir / "missing").c_str()), 0);
  EXPECT_EQ(file_size(nullptr), 0);
}

TEST(SqlQuote, DoublesSingleQuotesAndRefusesWhatItCannotQuote) {
  EXPECT_EQ(sql_quote("O'Brien"), "O''Brien");
  EXPECT_EQ(sql_quote("''"), "''''");
  EXPECT_EQ(sql_quote("plain"), "plain");
  // Empty input gives no value rather than an empty string, so callers must check the optional
  // first. For text without quotes the limit lies at 5120 characters.
  EXPECT_EQ(sql_quote(""), std::nullopt);
  EXPECT_EQ(sql_quote(nullptr), std::nullopt);
  EXPECT_TRUE(sql_quote(std::string(5120, 'a').c_str()).has_value());
  EXPECT_EQ(sql_quote(std::string(5121, 'a').c_str()), std::nullopt);
}

TEST(HexDump, RowsPaddingAndPrintableColumn) {
  unsigned char bytes[20];
  for (int i = 0; i < 20; ++i) bytes[i] = static_cast<unsigned char>('A' + i);
  // Replaces 'D' with an unprintable byte, which shows as 01 in the hex part and as a dot in the
  // text column.
  bytes[3] = 0x01;
  testing::internal::CaptureStderr();
  hex_dump(bytes, sizeof bytes);
  std::string err = testing::internal::GetCapturedStderr();
  // Offsets are hexadecimal, so the second row starts at 000010. It has 4 bytes; each of the 12
  // missing ones is padded with three blanks to keep the text column aligned.
  std::string expected =
      "000000: 41 42 43 01 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABC.EFGHIJKLMNOP\n"
      "000010: 51 52 53 54 " +
      std::string(12 * 3, ' ') + " QRST\n";
  EXPECT_EQ(err, expected);

  testing::internal::CaptureStderr();
  hex_dump(bytes, 0);
  hex_dump(nullptr, 5);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
