// The transceiver's datagrams: what msgcore writes to its command port and
// what it reports back, each read as the other side reads it.
#include <gtest/gtest.h>

#include "wire/received_message.h"
#include "wire/transceiver_command.h"
#include "wire/transceiver_report.h"

using namespace zept;

namespace {

using Kind = TransceiverCommandKind;

// Round trip through the encoders and decode_transceiver_command. The decoder gets the whole
// fixed-size datagram, so it has to stop at the padding: the value comes back as "AT+CSQ" with no
// trailing NULs.
TEST(WireTransceiverCommand, WhatMsgcoreSendsComesBackPaddedAndWhole) {
  std::string signal = signal_strength_command("AT+CSQ");
  ASSERT_EQ(signal.size(), kTransceiverCommandSize);
  EXPECT_EQ(signal.substr(0, 30), "cmd signal_strength_cmd AT+CSQ");
  // The text fills bytes 0 to 29 (4 for "cmd ", 20 for the word and its blank, 6 for "AT+CSQ");
  // finding no other byte from 30 on proves that the rest is NUL.
  EXPECT_EQ(signal.find_first_not_of('\0', 30), std::string::npos);
  std::optional<TransceiverCommand> back = decode_transceiver_command(signal);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, Kind::signal_command);
  EXPECT_EQ(back->signal_command, "AT+CSQ");

  back = decode_transceiver_command(reset_modem_command());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->kind, Kind::reset_modem);

  // Zero is tried because it must come back as a limit that is present; an empty optional would
  // not compare equal to 0.
  for (int limit : {0, 12}) {
    back = decode_transceiver_command(dialing_limit_command(limit));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->kind, Kind::dialing_limit);
    EXPECT_EQ(back->dialing_limit, limit);
  }
  // A command too long for the datagram is cut, its NUL kept.
  std::string long_one = signal_strength_command("AT" + std::string(200, 'X'));
  ASSERT_EQ(long_one.size(), kTransceiverCommandSize);
  EXPECT_EQ(long_one.back(), '\0');
}

// Pins the decoder's loose matching. "cmd" must occur somewhere along with a known word, which is
// why a bare "reset_modem" is no command, and text behind an embedded NUL is not looked at.
TEST(WireTransceiverCommand, TheTransceiverMatchesAsItAlwaysHas) {
  struct Case {
    std::string datagram;
    std::optional<Kind> kind;  // none: a job reference
    std::optional<std::string> signal_command;
    std::optional<int> dialing_limit;
  };
  // 63 characters, of which the decoder is expected to keep the first 49.
  const std::string long_command = "AT+" + std::string(60, 'Q');
  // The value is what follows the second blank, not what follows the matched word: "cmd
  // reset_modem signal_strength_cmd AT" yields "signal_strength_cmd AT". For the dialing limit, a
  // missing value leaves the field empty, while "abc" gives 0.
  const Case cases[] = {
      {"cmd signal_strength_cmd at+csq", Kind::signal_command, "at+csq", {}},
      // neither "AT" nor "at" anywhere: nothing to set
      {"cmd signal_strength_cmd nothing here", Kind::signal_command, {}, {}},
      {"cmd signal_strength_cmd", Kind::signal_command, {}, {}},
      {"cmd signal_strength_cmd " + long_command, Kind::signal_command, long_command.substr(0, 49), {}},
      // the value runs to the end of the text, blanks included
      {"cmd signal_strength_cmd AT+CSQ; AT", Kind::signal_command, "AT+CSQ; AT", {}},
      {"cmd reset_modem", Kind::reset_modem, {}, {}},
      {"cmd reset_modem now", Kind::reset_modem, {}, {}},
      // read as atoi reads it, without its overflow
      {"cmd set_international_num_dial 7x", Kind::dialing_limit, {}, 7},
      {"cmd set_international_num_dial  9", Kind::dialing_limit, {}, 9},
      {"cmd set_international_num_dial abc", Kind::dialing_limit, {}, 0},
      {"cmd set_international_num_dial -3", Kind::dialing_limit, {}, -3},
      {"cmd set_international_num_dial 99999999999", Kind::dialing_limit, {}, 1000000000},
      {"cmd set_international_num_dial", Kind::dialing_limit, {}, {}},
      // the first word of the table wins
      {"cmd reset_modem signal_strength_cmd AT", Kind::signal_command, "signal_strength_cmd AT", {}},
      // the words are found anywhere, even inside a path
      {"/var/tmp/cmd_reset_modem-0-2", Kind::reset_modem, {}, {}},
      {"cmd whatever", {}, {}, {}},
      {"reset_modem", {}, {}, {}},
      {"/var/tmp/fileAb-0-2", {}, {}, {}},
      {std::string("/var/tmp/f\0cmd reset_modem", 26), {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.datagram.c_str());
    std::optional<TransceiverCommand> command = decode_transceiver_command(c.datagram);
    // Must stay an ASSERT, since the kind is dereferenced below; a mismatch ends the test and
    // later rows do not run.
    ASSERT_EQ(command.has_value(), c.kind.has_value());
    if (!command) continue;
    EXPECT_EQ(command->kind, *c.kind);
    // Whole optionals are compared, so a row's {} demands that the field be unset.
    EXPECT_EQ(command->signal_command, c.signal_command);
    EXPECT_EQ(command->dialing_limit, c.dialing_limit);
  }
}

TEST(WireTransceiverReport, ReportsAreClassifiedByTheirFirstCharacters) {
  EXPECT_EQ(next_job_request(), "P_JB");
  EXPECT_EQ(interface_outcome_report(77, 1), "SMSGapi 77 1");
  EXPECT_EQ(interface_outcome_report(4294967295u, -1), "SMSGapi 4294967295 -1");
  using Report = TransceiverReportKind;
  // Prefixes are matched from the very first character, without skipping blanks, and "SMSGapi" has
  // to be told apart from other text starting with "SMSG". An empty report counts as a job
  // request.
  const std::pair<std::string, Report> cases[] = {
      {"", Report::next_job},
      {next_job_request(), Report::next_job},
      {"P_JB and more", Report::next_job},
      {interface_outcome_report(12, 0), Report::interface_outcome},
      {encode_received_record({0, "+49", "08/01/02", "10:20:30", "Hi", "0"}), Report::received_message},
      {"SMSG\x03^|^+49^|^", Report::received_message},
      {"api 12 0", Report::other},
      {" P_JB", Report::other},
      {"what", Report::other},
  };
  for (const auto& [text, kind] : cases) EXPECT_EQ(classify_transceiver_report(text), kind) << text;
}

// Decoding accepts more than classification does: "api 108 0" is read here, although the same form
// without "SMSG" is classified as other.
TEST(WireTransceiverReport, OutcomesAreReadFromTheReportOrItsApiPart) {
  struct Case {
    std::string text;
    std::optional<uint32_t> message_id;  // none: not understood
    // Not compared when message_id is empty, so the 0 in those rows is only a filler.
    int status;
  };
  // Exactly one blank may precede the id, but a tab and a blank may separate it from the status.
  // The status must end at whitespace, a NUL or the end of the text, so "0junk" fails while "4
  // more" gives 4. 4294967295 is the largest id that fits; one more is refused, not wrapped.
  const Case cases[] = {
      {interface_outcome_report(107, 3), 107, 3},
      {interface_outcome_report(4294967295u, -1), 4294967295u, -1},
      {"api 108 0", 108, 0},
      {"SMSGapi 109 0\r\n", 109, 0},
      {"SMSGapi 109\t 4 more", 109, 4},
      {std::string("SMSGapi 110 1\0 9", 16), 110, 1},
      {"SMSGapi", {}, 0},
      {"SMSGapi 109", {}, 0},
      {"SMSGapi x 0", {}, 0},
      {"SMSGapi 109 0junk", {}, 0},
      {"SMSGapi -5 0", {}, 0},
      {"SMSGapi 4294967296 0", {}, 0},
      {"SMSGapi  109 0", {}, 0},
      {"P_JB", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.c_str());
    std::optional<InterfaceOutcome> outcome = decode_interface_outcome(c.text);
    ASSERT_EQ(outcome.has_value(), c.message_id.has_value());
    if (!outcome) continue;
    EXPECT_EQ(outcome->message_id, *c.message_id);
    EXPECT_EQ(outcome->status, c.status);
  }
}

}  // namespace
