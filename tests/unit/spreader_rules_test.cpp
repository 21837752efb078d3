// The balancer's rules without sockets: lb_conf lines, the master's load,
// back-off and the choice of a slave, slave answers, request lines, traces
// and the report words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job_report.h"
#include "lb_trace.h"
#include "load_table.h"
#include "master_load.h"
#include "process_unit_root.h"
#include "settings.h"
#include "slave_answer.h"
#include "slave_choice.h"
#include "slave_request.h"
#include "wire/lb_conf.h"
#include "wire/send_request_params.h"

namespace zept::spreader {
namespace {

using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

// The record and choice functions below are handed plain seconds, so 3 * kMinute + 59 is one
// second short of the fourth minute.
constexpr double kMinute = 60;

TEST(LbConfLines, SlaveLinesAndWhatMakesThemUnusable) {
  struct Case {
    const char* line;
    LbLineError error;
    // The slave's number is still expected with a word-count, address or port error, so the caller
    // can tell which slave the bad line meant. It is 0 when the number itself is unusable or the
    // line is not a slave's.
    int number;
  };
  // The cases sit on both sides of each limit: port 65535 passes while 0 and 65536 fail, slave 4
  // passes while 0 and 5 fail, and an address part of 255 passes while 256 fails. A trailing line
  // end does no harm.
  const Case cases[] = {
      {"slave1 enable u p 10.0.0.1 2040", LbLineError::none, 1},
      {"slave4 disable u p 192.168.255.254 65535\r\n", LbLineError::none, 4},
      {"slave2 enable u p 10.0.0.1", LbLineError::word_count, 2},
      {"slave2 enable u p 10.0.0.1 2040 extra", LbLineError::word_count, 2},
      {"slave5 enable u p 10.0.0.1 2040", LbLineError::slave_number, 0},
      {"slave0 enable u p 10.0.0.1 2040", LbLineError::slave_number, 0},
      {"slavex enable u p 10.0.0.1 2040", LbLineError::slave_number, 0},
      {"slave1 enable u p 10.0.0.256 2040", LbLineError::address, 1},
      {"slave1 enable u p 10.0.0 2040", LbLineError::address, 1},
      {"slave1 enable u p host.example 2040", LbLineError::address, 1},
      {"slave1 enable u p 10.0.0.1. 2040", LbLineError::address, 1},
      {"slave1 enable u p 10.0.-1.1 2040", LbLineError::address, 1},
      {"slave1 enable u p 10.0.0.1 0", LbLineError::port, 1},
      {"slave1 enable u p 10.0.0.1 65536", LbLineError::port, 1},
      {"slave1 enable u p 10.0.0.1 20x0", LbLineError::port, 1},
      {"slave1 enable u p 10.0.0.1 -1", LbLineError::port, 1},
      {"master enable", LbLineError::not_a_slave, 0},
  };
  for (const Case& c : cases) {
    LbSlaveLineRead read = decode_lb_slave_line(c.line);
    EXPECT_EQ(read.error, c.error) << c.line;
    EXPECT_EQ(read.number, c.number) << c.line;
    // The slave is present exactly when there is no error, so a reader must check before
    // dereferencing it.
    EXPECT_EQ(read.slave.has_value(), c.error == LbLineError::none) << c.line;
  }
  // The doubled spaces count as one separator here, and encoding writes single spaces again.
  LbSlaveLine slave = *decode_lb_slave_line("slave3  enabled  ann pw 10.1.2.3 81").slave;
  EXPECT_TRUE(slave.enabled);  // the state word is read by its beginning
  EXPECT_EQ(encode_lb_slave_line(slave), "slave3 enabled ann pw 10.1.2.3 81");
}

TEST(LbConfLines, TheMasterLineComesFirst) {
  EXPECT_TRUE(decode_lb_conf("master enable\nslave1 enable u p 10.0.0.1 2040\n").master->enabled);
  EXPECT_FALSE(decode_lb_conf("master disable\n").master->enabled);
  // A bare "master" still counts as a master line, only not an enabled one; the dereference relies
  // on that.
  EXPECT_FALSE(decode_lb_conf("master\n").master->enabled);
  // The same words on the second line do not count: without a master line at the top there is no
  // master value at all, whatever follows.
  EXPECT_FALSE(decode_lb_conf("slave1 enable u p 10.0.0.1 2040\nmaster enable\n").master.has_value());
  EXPECT_TRUE(decode_lb_conf("").empty);
  // Blank lines add nothing, but the malformed "slave1 a" is kept as an entry, so whoever walks
  // the slaves still has to look at each line's error.
  EXPECT_EQ(decode_lb_conf("master enable\n\nslave1 a\n\n").slaves.size(), 1u);
}

// Used by the tests that touch the balancer's files; the pure rules stay with plain TEST.
class SpreaderFiles : public zept::test::UnitRootTest {
 protected:
  SpreaderFiles() : UnitRootTest({"/var/run", "/var/tmp", "/var/config"}) {}
};

TEST_F(SpreaderFiles, StartSettings) {
  struct Case {
    const char* text;
    StartSettings result;
  };
  const Case cases[] = {
      {"", StartSettings::empty},
      {"master disable\nslave1 enable u p 10.0.0.1 2040\n", StartSettings::master_off},
      {"slave1 enable u p 10.0.0.1 2040\n", StartSettings::master_off},
      {"master enable\n", StartSettings::no_slave},
      {"master enable\nslave1 disable u p 10.0.0.1 2040\n", StartSettings::no_slave},
      // Bad addresses and ports, missing words, numbers out of range: not used.
      {"master enable\nslave1 enable u p 10.0.0.999 2040\nslave2 enable u p 10.0.0.2 99999\n"
       "slave3 enable u p 10.0.0.3\nslave7 enable u p 10.0.0.7 2040\n",
       StartSettings::no_slave},
      {"master enabled\nslave2 enable u p 10.0.0.2 2040\n", StartSettings::usable},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, so a slave taken from an earlier text cannot make a later one
    // look usable.
    LoadTable table;
    EXPECT_EQ(apply_lb_conf_text(table, c.text), c.result) << c.text;
  }
  // Nothing here wrote a configuration file, and that must be told apart from a file with empty
  // text: missing, not empty.
  LoadTable none;
  EXPECT_EQ(load_lb_conf(none), StartSettings::missing);
}

TEST_F(SpreaderFiles, TheTableFilesShowNoPassword) {
  LoadTable table;
  // All three slaves share one password, so a single search of the file covers the enabled and the
  // disabled ones alike.
  ASSERT_EQ(apply_lb_conf_text(table, "master enable\nslave1 enable ann S3cret 10.0.0.1 2040\n"
                                      "slave2 enable bob S3cret 10.0.0.2 2041\nslave3 disable c S3cret 10.0.0.3 1\n"),
            StartSettings::usable);
  table[0].jobs = 7;
  record_good_answer(table[0], 3, 100);
  record_failure(table[1], 100);
  write_load_table_file(table);
  write_job_stats_file(table);
  std::string shown = read_unit(kLoadTableFile);
  EXPECT_EQ(shown.find("S3cret"), std::string::npos);
  // The first run of 41 stars closes slave 1's block; the runs in its heading are shorter and
  // cannot match. The 42 takes in those stars and their newline.
  EXPECT_EQ(shown.substr(0, shown.find(std::string(41, '*')) + 42),
            "*********Slave 1**************\nStatus: 1\nIP Address: 10.0.0.1\nPort: 2040\nUsername: ann\n"
            "Load: 3\nAge: 0\nRetries: 0\nJob Statstics: 7\nError Status:0\n" +
                std::string(41, '*') + "\n");
  // Slave 1 shows its load and jobs, slave 2 shows NA because its last attempt failed, and the
  // disabled slave 3 reads the same as slave 4, which was never configured.
  EXPECT_EQ(read_unit(kJobStatsFile), "Slave1 3 7\nSlave2 NA 0\nSlave3 Disabled 0\nSlave4 Disabled 0\n");
}

TEST_F(SpreaderFiles, ReloadLines) {
  LoadTable table;
  ASSERT_EQ(apply_lb_conf_text(table, "master enable\nslave1 enable u p 10.0.0.1 2040\nslave2 enable u p 10.0.0.2 2040\n"),
            StartSettings::usable);
  // Jobs and a failure are put in first, so the zeros checked below come from the changed line and
  // not from a table that was never touched.
  table[0].jobs = 9;
  record_failure(table[0], 5);
  // A changed line takes the slave afresh.
  EXPECT_TRUE(apply_lb_change_line(table, "slave1 enable v q 10.0.0.11 2041\n"));
  EXPECT_EQ(table[0].ip, "10.0.0.11");
  EXPECT_EQ(table[0].password, "q");
  EXPECT_EQ(table[0].jobs, 0);
  EXPECT_EQ(table[0].error, 0);
  EXPECT_EQ(table[0].retries, 0);
  EXPECT_EQ(table[0].load, 0);
  EXPECT_TRUE(apply_lb_change_line(table, "master enable"));
  EXPECT_TRUE(apply_lb_change_line(table, "slave1 disable v q 10.0.0.11 2041"));
  EXPECT_EQ(table[0].load, kParkedLoad);
  // A bad address parks the slave; the balancer goes on while another is enabled.
  EXPECT_TRUE(apply_lb_change_line(table, "slave3 enable v q 10.0.0.300 2041"));
  // Slave 1 was disabled above and slave 3 is now out too, which leaves slave 2 as the only
  // enabled one for the checks that follow.
  EXPECT_EQ(table[2].status, 0);
  // Disabling the last enabled slave, the master off, or no usable line: the end.
  LoadTable copy = table;
  // Done on a copy, because the table must keep slave 2 enabled for the lines after this.
  EXPECT_FALSE(apply_lb_change_line(copy, "slave2 disable u p 10.0.0.2 2040"));
  for (const char* line : {"master disable", "", "\n", "slave2 enable u p", "nonsense"}) {
    // Each line gets its own copy, so a refusal is due to that line and not to what the one before
    // it left behind.
    LoadTable t = table;
    EXPECT_FALSE(apply_lb_change_line(t, line)) << line;
  }
  // Only a plain file of our own counts.
  EXPECT_FALSE(apply_lb_change(table));
  write_unit(kLbChangeFile, "slave2 enable u p 10.0.0.22 2040\n");
  EXPECT_TRUE(apply_lb_change(table));
  EXPECT_EQ(table[1].ip, "10.0.0.22");
}

TEST(MasterLoad, QueueSizeAgainstUsableModems) {
  // The states are the characters '0' and '1', not the numbers 0 and 1.
  const unsigned char four_up[] = {'1', '1', '1', '1'};
  const unsigned char one_up[] = {'0', '1', '0', '0'};
  const unsigned char none_up[] = {'0', '0', '0', '0'};
  struct Case {
    bool first_pass;
    const unsigned char* bytes;
    long queue;
    int load;
    int available;
    bool overloaded;
  };
  // The load is the queue divided by 3328, rounded down, and the master is overloaded once that
  // reaches the number of available modems. With four modems, 13311 gives 3 and is fine, while
  // 13312 gives 4 and is too much. With no modem up, even an empty queue counts as overloaded.
  const Case cases[] = {
      {false, four_up, 3328 * 4 - 1, 3, 4, false},
      {false, four_up, 3328 * 4, 4, 4, true},
      {false, one_up, 3328, 1, 1, true},
      {false, one_up, 0, 0, 1, false},
      {false, none_up, 0, kAllModemsDownLoad, 0, true},
      // The first pass counts every modem of the model.
      {true, none_up, 3328 * 3, 3, 4, false},
  };
  for (const Case& c : cases) {
    MasterLoad load = measure_master_load(c.first_pass, 4, c.bytes, c.queue);
    EXPECT_EQ(load.load, c.load) << c.queue;
    EXPECT_EQ(load.available, c.available) << c.queue;
    EXPECT_EQ(load.overloaded(), c.overloaded) << c.queue;
  }
}

// Two enabled slaves that have not been heard from yet. Table entries count from 0, so slave 1 is
// entry 0, and the choices below are compared as entry indexes.
LoadTable two_slaves() {
  LoadTable table;
  apply_lb_conf_text(table, "master enable\nslave1 enable u p 10.0.0.1 2040\nslave2 enable u p 10.0.0.2 2040\n");
  return table;
}

TEST(SlaveChoice, BackOffDoublesUpToThirtyMinutes) {
  LoadEntry entry;
  std::vector<int> ages;
  // Every failure is recorded at time 0, so the wait grows with the number of failures alone. The
  // sixth would double 16 to 32 and is held at 30, where it stays.
  for (int i = 0; i < 7; ++i) {
    record_failure(entry, 0);
    ages.push_back(entry.age);
  }
  EXPECT_EQ(ages, (std::vector<int>{1, 2, 4, 8, 16, 30, 30}));
  EXPECT_EQ(entry.error, -1);
  EXPECT_EQ(entry.load, kParkedLoad);
  // One good answer ends the back-off at once; the retries do not count down step by step.
  record_good_answer(entry, 2, 10);
  EXPECT_EQ(entry.retries, 0);
  EXPECT_EQ(entry.error, 0);
}

TEST(SlaveChoice, AFailingSlaveWaitsOutItsBackOff) {
  LoadTable table = two_slaves();
  ChoiceState state;
  // The master is given its all-modems-down load so that slave 2, with a load of 5, is preferred
  // to it. Slave 2 was heard at 0 and both questions come before five minutes, so its own health
  // check does not disturb the result.
  table[kMasterEntry].load = kAllModemsDownLoad;
  record_good_answer(table[1], 5, 0);
  for (int i = 0; i < 3; ++i) record_failure(table[0], 0);
  // Three failures: four minutes away from slave 1.
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 3 * kMinute + 59), 1);
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 4 * kMinute), 0);
}

TEST(SlaveChoice, EqualSlavesTakeTurns) {
  LoadTable table = two_slaves();
  ChoiceState state;
  table[kMasterEntry].load = 3;
  // Each fresh slave is tried once (never heard: stale) before loads count.
  std::vector<int> chosen;
  for (int i = 0; i < 6; ++i) {
    int next = lb_get_next_slave(table, state, kWithMaster, 1000);
    chosen.push_back(next);
    // Each answer reports load 0 at the same moment, so after the first two rounds neither load
    // nor age tells the slaves apart. The turn has to be remembered between calls, which is why
    // one state serves the whole loop.
    record_good_answer(table[static_cast<size_t>(next)], 0, 1000);
  }
  EXPECT_EQ(chosen, (std::vector<int>{0, 1, 0, 1, 0, 1}));
}

TEST(SlaveChoice, AStaleSlaveBeforeALessLoadedOne) {
  LoadTable table = two_slaves();
  ChoiceState state;
  table[kMasterEntry].load = 9;
  record_good_answer(table[0], 7, 0);
  record_good_answer(table[1], 1, 4 * kMinute);
  // At 299 seconds slave 1 is not yet five minutes old, so the lower load wins, 1 against 7. One
  // second later it is due for its health check and goes first in spite of its load.
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 4 * kMinute + 59), 1);
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 5 * kMinute), 0);
  EXPECT_EQ(table[0].age, 5);
}

TEST(SlaveChoice, NoUsableSlaveOrALessLoadedMaster) {
  LoadTable table = two_slaves();
  ChoiceState state;
  record_good_answer(table[0], 4, 0);
  record_refusal(table[1], 0);  // a refused login parks at 1000 without back-off
  table[kMasterEntry].load = 2;
  // The master's 2 is below slave 1's 4, so the master keeps the job; raised to 6 it loses to the
  // slave.
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 10), kMasterEntry);
  table[kMasterEntry].load = 6;
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 10), 0);
  record_failure(table[0], 10);
  // Slave 1 is backing off and slave 2 was refused, so no slave can be asked and the call hands
  // back the very mode it was given.
  EXPECT_EQ(lb_get_next_slave(table, state, kWithMaster, 20), kWithMaster);
  EXPECT_EQ(lb_get_next_slave(table, state, kSlavesOnly, 20), kSlavesOnly);
  // Back-off over: asked again.
  EXPECT_EQ(lb_get_next_slave(table, state, kSlavesOnly, 10 + kMinute), 0);
  // The refused slave is asked again at its health check.
  record_good_answer(table[0], 4, 5 * kMinute);
  EXPECT_EQ(lb_get_next_slave(table, state, kSlavesOnly, 5 * kMinute), 1);
}

TEST(SlaveAnswers, Kinds) {
  struct Case {
    // A std::string and not a char pointer, because one case holds a zero byte in the middle and
    // needs its length given.
    std::string text;
    SlaveAnswerKind kind;
    uint32_t id;
    int load;
  };
  // The first word is free ("X" is accepted), but "Err" makes an error even in second place. The
  // words must be parted by single spaces, and id and load stay 0 unless the answer is accepted.
  // 4294967295 is the largest id a uint32_t holds.
  const Case cases[] = {
      {"X 57 3", SlaveAnswerKind::accepted, 57, 3},
      {"OK 4294967295 0\r\n", SlaveAnswerKind::accepted, 4294967295u, 0},
      {"Err: 601 Authentication Failed\r\n", SlaveAnswerKind::login_refused, 0, 0},
      {"Err: 602 Parse Error", SlaveAnswerKind::error, 0, 0},
      {"OK Err 3", SlaveAnswerKind::error, 0, 0},
      {"garbage", SlaveAnswerKind::unparsable, 0, 0},
      {"", SlaveAnswerKind::unparsable, 0, 0},
      {"OK 57", SlaveAnswerKind::wrong_words, 0, 0},
      {"OK 57 3 4", SlaveAnswerKind::wrong_words, 0, 0},
      {"OK  57 3", SlaveAnswerKind::wrong_words, 0, 0},
      {"OK x 3", SlaveAnswerKind::wrong_words, 0, 0},
      {"OK 57 -1", SlaveAnswerKind::wrong_words, 0, 0},
      {"OK 57 99999", SlaveAnswerKind::wrong_words, 0, 0},
      {std::string("OK 5\0 3", 7), SlaveAnswerKind::wrong_words, 0, 0},
      {"OK 57 3" + std::string(350, ' '), SlaveAnswerKind::too_long, 0, 0},
  };
  for (const Case& c : cases) {
    SlaveAnswer answer = parse_slave_answer(c.text);
    EXPECT_EQ(answer.kind, c.kind) << c.text;
    EXPECT_EQ(answer.message_id, c.id) << c.text;
    EXPECT_EQ(answer.load, c.load) << c.text;
  }
}

TEST(SlaveRequests, LineTextAndRecipients) {
  // Encodings 2 and 4 are cut into groups of four digits, with a shorter last group if the digits
  // do not come out even; encoding 1 passes through as it is.
  EXPECT_EQ(request_text(2, "00480069"), "0048;0069");
  EXPECT_EQ(request_text(4, "004800690"), "0048;0069;0");
  EXPECT_EQ(request_text(1, "00480069"), "00480069");
  // What would end or cut the line, or start an escape, is escaped.
  EXPECT_EQ(request_text(0, "50% & more\r\nthen+\"x\""), "50%25%20%26%20more%0D%0Athen+\"x\"");
  std::string head = request_head({"ann&x", "p w", 2, 3});
  EXPECT_EQ(head, "/sendmsg?user=ann%26x&passwd=p%20w&cat=4&enc=2&priority=3&to=");
  // The items are strung together without any separator here, yet the finished line must have
  // commas between the numbers only, none before "&text".
  std::string items = recipient_item("111") + recipient_item("+222") + recipient_item("333");
  EXPECT_EQ(request_line(head, items, "0048"),
            head + "\"111\",\"+222\",\"333\"&text=0048\r\n");
  // The size worked out beforehand must match the built line to the byte, or a length limit
  // checked with it would be off. The 4 is the length of "0048".
  EXPECT_EQ(request_line_size(head.size(), items.size(), 4), request_line(head, items, "0048").size());
  EXPECT_FALSE(is_listable_number(""));
  // The comma and the quote are the recipient list's own marks, so a number holding one would
  // break the list apart.
  EXPECT_FALSE(is_listable_number("1,2"));
  EXPECT_FALSE(is_listable_number("1\"2"));
  // The mask has eight stars for a six-letter password, so it does not give the length away. It
  // ends at the next "&", or at the end of the line when the password comes last.
  EXPECT_EQ(masked_request("/sendmsg?user=u&passwd=S3cret&cat=4"), "/sendmsg?user=u&passwd=********&cat=4");
  EXPECT_EQ(masked_request("/sendmsg?user=u&passwd=S3cret"), "/sendmsg?user=u&passwd=********");
}

TEST(SlaveRequests, TheSlaveReadsTheLineBack) {
  struct Case {
    const char* user;
    const char* password;
    int encoding;
    std::string text;
    std::vector<std::string> numbers;
  };
  // The "%41" must come back as those three characters and not as "A", which holds only if the
  // percent sign itself is escaped. The last text carries bytes above 127 and a control byte.
  const Case cases[] = {
      {"admin", "a&b%41 c", 0, "100% sure & +more\r\nline=2 %41", {"+4917000001", "222"}},
      {"u", "p", 2, "004800690020", {"1"}},
      {"u", "p", 1, std::string("\x80\xff\x01?", 4), {"333", "+44"}},
  };
  for (const Case& c : cases) {
    std::string items;
    for (const std::string& n : c.numbers) items += recipient_item(n);
    std::string line =
        request_line(request_head({c.user, c.password, c.encoding, 2}), items, request_text(c.encoding, c.text));
    // Checked with ASSERT because the next line cuts two characters off, which a shorter string
    // could not bear.
    ASSERT_TRUE(line.ends_with("\r\n"));
    std::string target = line.substr(0, line.size() - 2);
    // A line break left inside the target would end the request early for a slave that reads up to
    // the line end.
    EXPECT_EQ(target.find_first_of("\r\n"), std::string::npos);
    RequestTarget parts = split_request_target(target);
    EXPECT_EQ(parts.path, "/sendmsg");
    std::optional<SendRequestParams> read = decode_send_request_params(parts.query, ParamReading::line);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->user, c.user);
    EXPECT_EQ(read->passwd, c.password);
    EXPECT_EQ(read->cat, "4");
    EXPECT_EQ(read->enc, std::to_string(c.encoding));
    EXPECT_EQ(split_recipients(read->to.value_or("")), c.numbers);
    // Encodings from 2 up were grouped with semicolons on the way out, so they are ungrouped
    // before the comparison.
    EXPECT_EQ(c.encoding >= 2 ? ungroup_hex_text(*read->text) : *read->text, c.text);
  }
}

TEST(Traces, PiecesOfNineHundred) {
  std::string text(2000, 'a');
  std::vector<std::string> entries = trace_entries("Telvora Zept to Slave(10.0.0.1)", text);
  ASSERT_EQ(entries.size(), 3u);
  const std::string head = "lblog: Telvora Zept to Slave(10.0.0.1): \n";
  std::vector<size_t> sizes;
  for (const std::string& e : entries) {
    EXPECT_TRUE(e.starts_with(head));
    // The limit of 900 applies to the text alone; the heading, repeated in every entry, comes on
    // top. So 2000 characters make 900, 900 and 200.
    sizes.push_back(e.size() - head.size());
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{900, 900, 200}));
  // Exactly 900 characters must not leave an empty second piece, while an empty text still gets
  // one entry.
  EXPECT_EQ(trace_entries("x", std::string(900, 'a')).size(), 1u);
  EXPECT_EQ(trace_entries("x", "").size(), 1u);
  EXPECT_EQ(trace_direction_text(TraceDirection::from_slave, "10.0.0.1"), "Slave(10.0.0.1) to Telvora Zept");
  EXPECT_EQ(trace_direction_text(TraceDirection::error, "10.0.0.1"), "ERROR(10.0.0.1)");
}

TEST_F(SpreaderFiles, ReportWords) {
  LoadTable table;
  // Slave 2 is left out on purpose, so that index 2 and slave number 3 cannot be mistaken for each
  // other below.
  apply_lb_conf_text(table, "master enable\nslave1 enable u p 10.0.0.1 2040\nslave3 enable u p 10.0.0.3 2040\n");
  JobReport report;
  // Taking the outcome also empties the report, so each call needs its participants and ids put in
  // anew.
  auto words = [&](uint32_t id) { return encode_lb_ok(take_outcome(report, id, table), true); };

  EXPECT_EQ(words(12), "LB_OK request 12 -1 ERROR");
  report.mark_participating(0);
  report.add_message_id(0, 57);
  // One slave with one id fits in the reply itself, as address, slave number and id, so the ids
  // file is not written.
  EXPECT_EQ(words(12), "LB_OK request 12 0 10.0.0.1:1:57");
  EXPECT_FALSE(unit_exists(kSlaveIdsFile));
  // No answer came (no id): still the one slave, named by number.
  report.mark_participating(2);
  EXPECT_EQ(words(13), "LB_OK request 13 1 3");
  EXPECT_EQ(read_unit(kSlaveIdsFile), "");
  report.mark_participating(2);
  report.add_message_id(2, 5);
  report.add_message_id(2, 6);
  EXPECT_EQ(words(14), "LB_OK request 14 1 3");
  // With two ids the reply names only the slave and the ids go to the file. There the number after
  // the address is the table index, 2, while the reply says slave 3.
  EXPECT_EQ(read_unit(kSlaveIdsFile), "10.0.0.3:2;5;6\n");
  report.mark_participating(0);
  report.mark_participating(2);
  report.add_message_id(0, 7);
  report.add_message_id(2, 8);
  report.add_message_id(2, 9);
  // With two slaves the reply gives only their count, and the false flag turns "request" into
  // "reply".
  EXPECT_EQ(encode_lb_ok(take_outcome(report, 15, table), false), "LB_OK reply 15 2");
  EXPECT_EQ(read_unit(kSlaveIdsFile), "10.0.0.1:0;7\n10.0.0.3:2;8;9\n");
  EXPECT_EQ(report.participants(), 0);
  // Fills slave 2's list to its limit; the next id must be refused, not put in place of an older
  // one.
  for (uint32_t i = 0; i < kMessageIdsPerSlave; ++i) ASSERT_TRUE(report.add_message_id(1, i));
  EXPECT_FALSE(report.add_message_id(1, 500));
}

}  // namespace
}  // namespace zept::spreader
