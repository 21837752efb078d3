// The modem's command-line parser.
#include <gtest/gtest.h>

#include "at_command.h"

using namespace modemsim;

namespace {

// The tests feed whole command lines to parse_command_line() and compare what comes back: the
// commands in order, each with a name, a form and its arguments. One table covers how lines are
// split, and further tests cover arguments, refused lines and the check that a line is a command
// at all. In GoodLine, names and forms run in parallel, one entry per command.
struct GoodLine {
  const char* line;
  std::vector<std::string> names;
  std::vector<AtForm> forms;
};

TEST(ModemsimCommandLine, SplitsCommandsAndForms) {
  // Names come back in capitals. For S registers the name is just "S", without the number. Short
  // commands follow each other directly, as in ATE0V1&W, while +CMGF=1 needs a semicolon before
  // the next command.
  const GoodLine cases[] = {
      {"AT", {}, {}},
      {"at", {}, {}},
      {"ATE0", {"E"}, {AtForm::Action}},
      {"ATE0V1&W", {"E", "V", "&W"}, {AtForm::Action, AtForm::Action, AtForm::Action}},
      {"AT+CMGF=1", {"+CMGF"}, {AtForm::Set}},
      {"AT+CPMS?", {"+CPMS"}, {AtForm::Read}},
      {"AT+CSCS=?", {"+CSCS"}, {AtForm::Test}},
      {"AT+CMGF=1;+CSDH=1", {"+CMGF", "+CSDH"}, {AtForm::Set, AtForm::Set}},
      {"AT&F+CMEE=2", {"&F", "+CMEE"}, {AtForm::Action, AtForm::Set}},
      {"AT+cmgl=\"REC UNREAD\"", {"+CMGL"}, {AtForm::Set}},
      {"ATS0=1", {"S"}, {AtForm::Set}},
      {"ATS3?", {"S"}, {AtForm::Read}},
      {"AT+CNMA", {"+CNMA"}, {AtForm::Action}},
      {"AT$TSSPCSW=?", {"$TSSPCSW"}, {AtForm::Test}},
      {"AT +CSQ ", {"+CSQ"}, {AtForm::Action}},
  };
  for (const GoodLine& c : cases) {
    ParsedLine parsed = parse_command_line(c.line);
    ASSERT_TRUE(parsed.ok) << c.line << ": " << parsed.error;
    // Stops the test here on a wrong count, because the loop below indexes the parsed commands by
    // the expected ones.
    ASSERT_EQ(parsed.commands.size(), c.names.size()) << c.line;
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(parsed.commands[i].name, c.names[i]) << c.line;
      EXPECT_EQ(parsed.commands[i].form, c.forms[i]) << c.line;
    }
  }
}

TEST(ModemsimCommandLine, ReadsArguments) {
  ParsedLine parsed = parse_command_line("AT+CNMI=2,2,0,0,0");
  ASSERT_TRUE(parsed.ok);
  const AtCommand& cnmi = parsed.commands[0];
  ASSERT_EQ(cnmi.arguments.size(), 5u);
  EXPECT_EQ(cnmi.number(1), 2);
  EXPECT_EQ(cnmi.number(4), 0);
  // Arguments count from 0, so 5 is one past the last; it gives an empty result instead of
  // failing.
  EXPECT_FALSE(cnmi.number(5));

  // A quoted argument keeps its case, blanks and commas.
  parsed = parse_command_line("AT+CPMS=\"sm\",,\"a, b\"");
  ASSERT_TRUE(parsed.ok);
  const AtCommand& cpms = parsed.commands[0];
  ASSERT_EQ(cpms.arguments.size(), 3u);
  EXPECT_EQ(cpms.text(0), "sm");
  EXPECT_TRUE(cpms.arguments[0].quoted);
  // An empty place between commas still counts as an argument, so the third keeps index 2.
  EXPECT_FALSE(cpms.arguments[1].present);
  EXPECT_EQ(cpms.text(2), "a, b");
  EXPECT_FALSE(cpms.number(0)) << "a string is not a number";

  // The transceiver writes the destination without quotes.
  parsed = parse_command_line("AT+CMGS=+4912345");
  ASSERT_TRUE(parsed.ok);
  EXPECT_EQ(parsed.commands[0].text(0), "+4912345");
  EXPECT_FALSE(parsed.commands[0].arguments[0].quoted);

  // A semicolon inside quotes does not end the command.
  parsed = parse_command_line("AT+CSCA=\"+1;2\";+CSQ");
  ASSERT_TRUE(parsed.ok);
  ASSERT_EQ(parsed.commands.size(), 2u);
  EXPECT_EQ(parsed.commands[0].text(0), "+1;2");
}

TEST(ModemsimCommandLine, RefusesMalformedLines) {
  for (const char* line : {"", "A", "XT", "AT+", "AT+CMGF=\"1", "AT+CMGF 1", "AT+CMGR=\"1\"x", "AT=", "AT&",
                           "ATS", "ATS3", "AT+CSCS=\"GSM\"\"", "AT%"}) {
    ParsedLine parsed = parse_command_line(line);
    EXPECT_FALSE(parsed.ok) << "accepted: " << line;
    // A refused line hands back no commands, so a caller cannot run part of it.
    EXPECT_TRUE(parsed.commands.empty()) << line;
  }
}

TEST(ModemsimCommandLine, OnlyAtLinesAreCommands) {
  EXPECT_TRUE(is_command_line("AT"));
  // A leading line feed is skipped and small letters are accepted.
  EXPECT_TRUE(is_command_line("\nat+csq"));
  EXPECT_FALSE(is_command_line("OK"));
  EXPECT_FALSE(is_command_line(""));
  EXPECT_FALSE(is_command_line("A"));
}

}  // namespace
