// The statistics page, the statistics arrays, the signal lines, the load
// balancer's slave table and the log viewer, over files written by the test.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "big_endian.h"
#include "page_context.h"
#include "process_unit_root.h"
#include "statistics_pages.h"
#include "test_support.h"
#include "wire/mlink_pid_record.h"

namespace zept::pagefill {
namespace {

using zept::test::fresh_unit_dirs;
using zept::test::write_unit;

// The transceiver gets 1 and 2 unit seconds to answer; 10 and 20 ms here.
const bool kScaled = (setenv("ZEPT_TIME_SCALE", "0.01", 1), true);

volatile sig_atomic_t statistics_requests = 0;
void count_request(int) { statistics_requests = statistics_requests + 1; }

std::string be32s(std::initializer_list<int32_t> values) {
  std::string bytes;
  for (int32_t value : values) append_be32(bytes, value);
  return bytes;
}

// Passing getpid() makes the test itself the transceiver, so a request signal from the page code
// arrives in count_request. The record takes the pid as 16 bits, so these cases need a process id
// of at most 65535.
void write_pid_file(pid_t pid) {
  MlinkPidRecord record;
  record.device = "/dev/ttyS0";
  record.pid = static_cast<uint16_t>(pid);
  // The first record is the transceiver's; the rest of the file stays zero.
  write_unit("/var/run/mlink_pid_file", encode_mlink_pid_record(record) + std::string(132, '\0'));
}

class StatisticsPages : public zept::test::UnitRootTest {
 protected:
  StatisticsPages()
      : UnitRootTest({"/var/run", "/var/config", "/var/log", "/var/tmp", "/var/Inbox", "/var/Outbox"}) {}

  void SetUp() override {
    UnitRootTest::SetUp();
    ASSERT_TRUE(kScaled);
    // SIGUSR1 ends a process by default, so the handler must be in place before a test writes its
    // own pid into the pid file.
    struct sigaction action {};
    action.sa_handler = count_request;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous_);
    statistics_requests = 0;
    // The command is recorded before the lookup, so an unanswered one still shows up in sent. A
    // command without an entry in replies gets nullopt, which the tests use as a silent msgcore.
    page.clients.gui = [this](std::string_view command) -> std::optional<std::string> {
      sent.emplace_back(command);
      auto reply = replies.find(std::string(command));
      if (reply == replies.end()) return std::nullopt;
      return reply->second;
    };
  }
  void TearDown() override { sigaction(SIGUSR1, &previous_, nullptr); }

  std::string run(void (*generator)(const TagTokens&, PageContext&), TagTokens tokens) {
    page.out.clear();
    generator(tokens, page);
    return page.out;
  }

  PageContext page{ModelRecord{}, false};
  std::map<std::string, std::string> replies;
  std::vector<std::string> sent;
  struct sigaction previous_ {};
};

// The value cell beside a label cell; "<none>" when the label is not shown.
std::string row_value(const std::string& page, const std::string& label) {
  // Label and value cells must be neighbours with just a newline between them, and the label must
  // match to the last character. Several labels end in a space, which callers have to include.
  const std::string cell = "<td class=\"normal\">" + label + "</td>\n<td class=\"normal\">";
  size_t at = page.find(cell);
  if (at == std::string::npos) return "<none>";
  at += cell.size();
  return page.substr(at, page.find("</td>", at) - at);
}

const char* kTriggerCount = "get-sms total-entries trigger^|^sms^|^";

TEST_F(StatisticsPages, WithoutPidFileTheTableStopsAfterItsHeading) {
  // The modem's figures are there, so the missing pid file alone accounts for the table having no
  // rows. Even the question to msgcore is left out, as the empty sent list shows.
  write_unit("/var/run/sms_stats_modem0", "sigVal=20\n");
  std::string out = run(get_sms_stats, {"webscript", "get_sms_stats", "1"});
  EXPECT_NE(out.find("Statistics &amp; Logs &gt;&gt; SMS Statistics"), std::string::npos);
  EXPECT_NE(out.find(">SMS Statistics</th></tr>\n</table>\n"), std::string::npos) << out;
  EXPECT_EQ(row_value(out, "SIM Status"), "<none>");
  EXPECT_TRUE(sent.empty());
}

TEST_F(StatisticsPages, ModemStatisticsOfTheChosenModem) {
  write_pid_file(getpid());
  // Modems count from 1 on the page and from 0 in file names, so modem 2 reads sms_stats_modem1.
  write_unit("/var/run/sms_stats_modem1",
             "sigVal=25\nsmsCount=41\nsend_rate=3\nrecv_rate=2\nsim_status=SIM <Ready> & \"ok\"\n");
  // The counters stand in modem order: modem 2 takes the second, 12, and a result of 7 would mean
  // that the page is one place off.
  write_unit("/var/run/inbox_count", be32s({7, 12, 0, 0, 0, 0, 0, 0}));
  std::string out = run(get_sms_stats, {"webscript", "get_sms_stats", "2"});
  EXPECT_EQ(statistics_requests, 1);
  EXPECT_EQ(row_value(out, "SIM Status"), "SIM &lt;Ready&gt; &amp; &quot;ok&quot;");
  EXPECT_EQ(row_value(out, "Signal Strength"), "25");
  EXPECT_EQ(row_value(out, "Messages in Inbox "), "12");
  EXPECT_EQ(row_value(out, "Messages Sent"), "41");
  EXPECT_EQ(row_value(out, "Rate of Sent Messages"), "3");
  EXPECT_EQ(row_value(out, "Rate of Received Messages"), "2");
  // No reply from msgcore: the trigger and job tables are left out.
  EXPECT_EQ(sent, std::vector<std::string>{kTriggerCount});
  EXPECT_EQ(row_value(out, "Broadcast Triggers Configured "), "<none>");
}

TEST_F(StatisticsPages, SignalStrengthAndDefaults) {
  write_pid_file(getpid());
  // The limit lies between 7, still weak, and 8. Text that is no number is shown escaped and
  // without the remark, while a missing sigVal counts as 0 and is therefore weak.
  struct Case {
    const char* file;
    const char* signal;
  } cases[] = {
      {"sigVal=5\n", "5 (weak signal)"},
      {"sigVal=7\n", "7 (weak signal)"},
      {"sigVal=8\n", "8"},
      {"sigVal=99\n", "99"},
      {"sigVal=<b>\n", "&lt;b&gt;"},
      {"smsCount=3\n", "0 (weak signal)"},
  };
  for (const Case& c : cases) {
    write_unit("/var/run/sms_stats_modem0", c.file);
    EXPECT_EQ(row_value(run(get_sms_stats, {"webscript", "get_sms_stats", "1"}), "Signal Strength"), c.signal)
        << c.file;
  }
  // Nothing written yet by the transceiver, no inbox counts.
  write_unit("/var/run/sms_stats_modem0", "");
  // This file has a counter for modem 1 alone. Modem 3 would need the third, so its inbox shows 0.
  write_unit("/var/run/inbox_count", be32s({4}));
  std::string out = run(get_sms_stats, {"webscript", "get_sms_stats", "3"});
  EXPECT_EQ(row_value(out, "SIM Status"), "Disabled - SIM Inactive");
  EXPECT_EQ(row_value(out, "Messages in Inbox "), "0");
  EXPECT_EQ(row_value(out, "Messages Sent"), "0");
  // A modem the unit cannot have shows no statistics.
  for (const char* modem : {"9", "0", "x", "1/../2"}) {
    // SIM Status works as the probe because a valid modem shows it even with no figures at all, as
    // modem 3 did above; its absence means that the number was refused. "1/../2" begins with a
    // digit, so the whole word has to be a number.
    EXPECT_EQ(row_value(run(get_sms_stats, {"webscript", "get_sms_stats", modem}), "SIM Status"), "<none>")
        << modem;
  }
}

TEST_F(StatisticsPages, TriggerAndJobStatistics) {
  write_pid_file(getpid());
  replies[kTriggerCount] = "3";
  write_unit("/var/run/trig_stat", be32s({5, 9}));
  write_unit("/var/run/outbox_count", "17");
  // All six figures differ, so a shown value can be traced to its line: 1 for low priority comes
  // from the second, 4 for distributed jobs from the fifth.
  write_unit("/var/run/job_stats_file", "10\n1\n2\n3\n4\n5");
  // The distributed figure needs an enabled master, so the 4 appears in the first case alone. The
  // low priority figure needs no more than an existing lb_conf, whatever its role; without the
  // file it is 0 too.
  struct Case {
    const char* lb_conf;  // nullptr: no file
    const char* distributed;
    const char* low;
  } cases[] = {
      {"master enable\nslave1 enable u p 10.0.0.2 81\n", "4", "1"},
      {"master disable\n", "0", "1"},
      {"slave enable\n", "0", "1"},
      {nullptr, "0", "0"},
  };
  for (const Case& c : cases) {
    std::remove(zept::test::host("/var/config/lb_conf").c_str());
    if (c.lb_conf) write_unit("/var/config/lb_conf", c.lb_conf);
    std::string out = run(get_sms_stats, {"webscript", "get_sms_stats", "1"});
    SCOPED_TRACE(c.lb_conf ? c.lb_conf : "no lb_conf");
    EXPECT_EQ(row_value(out, "Broadcast Triggers Configured "), "3");
    EXPECT_EQ(row_value(out, "Broadcast Triggers Received "), "5");
    EXPECT_EQ(row_value(out, "Action Triggers Received "), "9");
    EXPECT_EQ(row_value(out, "Entries in Outbox "), "17");
    EXPECT_EQ(row_value(out, "Low Priority Jobs Queued "), c.low);
    EXPECT_EQ(row_value(out, "Jobs Distributed "), c.distributed);
  }
  std::string out = run(get_sms_stats, {"webscript", "get_sms_stats", "1"});
  EXPECT_EQ(row_value(out, "Normal Priority Jobs Queued "), "0");

  // Missing counter files give zeros; a reply that is no number, too.
  write_unit("/var/config/lb_conf", "master enable\n");
  // lb_conf names an enabled master again, so the zeros below come from the missing counter files
  // and not from a missing lb_conf.
  for (const char* gone : {"/var/run/trig_stat", "/var/run/outbox_count", "/var/run/job_stats_file"})
    std::remove(zept::test::host(gone).c_str());
  replies[kTriggerCount] = "ERROR";
  out = run(get_sms_stats, {"webscript", "get_sms_stats", "1"});
  for (const char* label : {"Broadcast Triggers Configured ", "Broadcast Triggers Received ",
                            "Action Triggers Received ", "Entries in Outbox ", "High Priority Jobs Queued ",
                            "Jobs Distributed ", "Jobs Dispatched "}) {
    EXPECT_EQ(row_value(out, label), "0") << label;
  }
}

TEST_F(StatisticsPages, ZombieAndAbsentTransceiversAreNotSignalled) {
  write_unit("/var/run/sms_stats_modem0", "sigVal=20\n");
  write_unit("/var/run/sigStrength", "Signal: -71 dBm\n12 sent\n");
  // No transceiver has written its record: kill(0) would hit this process.
  write_pid_file(0);
  EXPECT_EQ(row_value(run(get_sms_stats, {"webscript", "get_sms_stats", "1"}), "Signal Strength"), "20");
  EXPECT_EQ(run(signal_display, {"webscript", "signal_display", "1"}), "Signal: -71 dBm");
  EXPECT_EQ(statistics_requests, 0);

  // The child is not waited for until the end, so it stays a zombie: its pid still exists and
  // kill() on it succeeds, which means that a successful kill() proves no living transceiver.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  ASSERT_TRUE(zept::test::wait_until([&] {
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string text((std::istreambuf_iterator<char>(status)), std::istreambuf_iterator<char>());
    return text.find("(zombie)") != std::string::npos;
  }));
  write_pid_file(child);
  // The statistics page still shows the last figures; the signal lines nothing.
  EXPECT_EQ(row_value(run(get_sms_stats, {"webscript", "get_sms_stats", "1"}), "Signal Strength"), "20");
  EXPECT_EQ(run(signal_display, {"webscript", "signal_display", "1"}), "");
  EXPECT_EQ(run(totSentMsg, {"webscript", "totSentMsg", "1"}), "");
  // Reaped only after the last check, because reaping frees the pid and would turn the zombie case
  // into an absent process.
  waitpid(child, nullptr, 0);
}

TEST_F(StatisticsPages, SignalReportLines) {
  // Each generator sends its own request, so a pid file gives 2 and no pid file 0. With a
  // transceiver but no report the fixed texts SIG3 and tot3 appear; with neither, nothing. The
  // total is the report's second line, empty when there is just one.
  struct Case {
    bool pid_file;
    const char* report;  // nullptr: no report
    const char* signal;
    const char* total;
    int requests;
  } cases[] = {
      {true, "Signal <good>\n42\n", "Signal &lt;good&gt;", "42", 2},
      {true, nullptr, "SIG3", "tot3", 2},
      {false, "Signal 3\n7\n", "Signal 3", "7", 0},
      {false, nullptr, "", "", 0},
      {true, "only one line\n", "only one line", "", 2},
  };
  for (const Case& c : cases) {
    fresh_unit_dirs({"/var/run"});
    statistics_requests = 0;
    if (c.pid_file) write_pid_file(getpid());
    if (c.report) write_unit("/var/run/sigStrength", c.report);
    SCOPED_TRACE(c.report ? c.report : "no report");
    EXPECT_EQ(run(signal_display, {"webscript", "signal_display", "1"}), c.signal);
    EXPECT_EQ(run(totSentMsg, {"webscript", "totSentMsg", "1"}), c.total);
    EXPECT_EQ(statistics_requests, c.requests);
  }
}

TEST_F(StatisticsPages, StatisticsArrays) {
  replies["get-sms total-entries phone_book^|^"] = "25";
  replies["get-sms total-entries trigger^|^sms^|^"] = "3";
  replies["get-sms total-entries trigger^|^ctrl_data^|^"] = "\"</script><script>x'";
  // Two inbox records and one outbox record left by an earlier release.
  write_unit("/var/Inbox/smsinbox.dat", be32s({3}) + "abc" + be32s({2}) + "de" + be32s({0}));
  // Outbox records have a second number after the length. The first record is whole; the next
  // announces 50 bytes and has 3, so it isn't counted and sms_stat[4] is 1.
  write_unit("/var/Outbox/smsoutbox_new.dat", be32s({4, 77}) + "text" + be32s({50, 78}) + "cut");
  // Fills entries 5 to 10. The first five counters are printed as stored, the sixth is not: 12
  // becomes 7.
  write_unit("/var/config/sms_stats_file", be32s({1, 2, 3, 4, 5, 12}));
  EXPECT_EQ(run(sms_stats, {"webscript", "sms_stats"}),
            "sms_stat[0]= \"25\";\n"
            "sms_stat[1]= \"3\";\n"
            "sms_stat[2]= \"\\x22\\x3c/script\\x3e\\x3cscript\\x3ex\\x27\";\n"
            "sms_stat[3]= \"2\";\n"
            "sms_stat[4]= \"1\";\n"
            "sms_stat[5]= \"1\";\n"
            "sms_stat[6]= \"2\";\n"
            "sms_stat[7]= \"3\";\n"
            "sms_stat[8]= \"4\";\n"
            "sms_stat[9]= \"5\";\n"
            "sms_stat[10]= \"7\";\n");
  EXPECT_EQ(sent.size(), 3u);

  // No legacy files, no statistics file, msgcore silent: the list ends at 4.
  fresh_unit_dirs({"/var/Inbox", "/var/Outbox", "/var/config"});
  replies.clear();
  EXPECT_EQ(run(sms_stats, {"webscript", "sms_stats"}),
            "sms_stat[0]= \"\";\nsms_stat[1]= \"\";\nsms_stat[2]= \"\";\nsms_stat[3]= \"0\";\nsms_stat[4]= \"0\";\n");
  // A statistics file cut short shows its whole counters only.
  write_unit("/var/config/sms_stats_file", be32s({8, 9}) + "xy");
  std::string out = run(sms_stats, {"webscript", "sms_stats"});
  EXPECT_NE(out.find("sms_stat[6]= \"9\";\n"), std::string::npos);
  EXPECT_EQ(out.find("sms_stat[7]"), std::string::npos);
}

TEST_F(StatisticsPages, SlaveLoadTable) {
  const std::string disabled = "Statistics Not Available As Master is Disabled\n";
  // Only the first line decides, so a leading blank line hides an enabled master, and "masters" is
  // not taken for "master". A missing file and an empty one give the same words in different
  // cells, a heading and a normal one.
  struct Case {
    const char* lb_conf;  // nullptr: no file
    std::string page;
  } cases[] = {
      {nullptr,
       "<table class=\"lb_stats\">\n<tr><th class=\"heading\">Unable to Determine Master or Slave</th></tr>\n"
       "</table>\n"},
      {"",
       "<table class=\"lb_stats\">\n<tr><td class=\"normal\">Unable to Determine Master or Slave</td></tr>\n"
       "</table>\n"},
      {"master disable\n", disabled},
      {"slave enable\n", disabled},
      {"\nmaster enable\n", disabled},
      {"masters enable\n", disabled},
  };
  for (const Case& c : cases) {
    std::remove(zept::test::host("/var/config/lb_conf").c_str());
    if (c.lb_conf) write_unit("/var/config/lb_conf", c.lb_conf);
    EXPECT_EQ(run(lb_ldjob_stats, {"webscript", "lb_ldjob_stats"}), c.page) << (c.lb_conf ? c.lb_conf : "none");
  }

  const std::string head =
      "<table class=\"lb_stats\">\n<tr><th class=\"heading\">Slaves</th><th class=\"heading\">Load</th>"
      "<th class=\"heading\"> Jobs Distributed</th></tr>\n";
  // The second word needs no exact match: "enabled" is accepted as "enable". No load file exists
  // yet, so the table has a heading and no rows.
  write_unit("/var/config/lb_conf", "master enabled\nslave1 enable u p 10.0.0.2 81\n");
  EXPECT_EQ(run(lb_ldjob_stats, {"webscript", "lb_ldjob_stats"}), head + "</table>\n");
  // The blank line gives no row and doesn't disturb the alternating colours, so the third slave
  // has the first one's colour. A line with two words leaves the third cell empty.
  write_unit("/var/tmp/ld_n_job_stats", "Slave1 3 10\nSlave2 Disabled 0\n\nSlave<3> NA\n");
  EXPECT_EQ(run(lb_ldjob_stats, {"webscript", "lb_ldjob_statsX", "1"}),
            head +
                "<tr bgcolor=\"#EEEEEE\">\n<td class=\"normal\">Slave1</td>\n<td class=\"normal\">3</td>\n"
                "<td class=\"normal\">10</td>\n</tr>\n"
                "<tr bgcolor=\"#FFFFFF\">\n<td class=\"normal\">Slave2</td>\n<td class=\"normal\">Disabled</td>\n"
                "<td class=\"normal\">0</td>\n</tr>\n"
                "<tr bgcolor=\"#EEEEEE\">\n<td class=\"normal\">Slave&lt;3&gt;</td>\n<td class=\"normal\">NA</td>\n"
                "<td class=\"normal\"></td>\n</tr>\n"
                "</table>\n");
}

TEST_F(StatisticsPages, LogViewerPicksFilesFromItsTable) {
  // Modem numbers 1 to 8 map to files 0 to 7, and anything but such a number shows nothing. Logs
  // that belong to no modem ignore the last token, as spreaderlogs with 4 shows. Names are looked
  // up, so a path in their place finds no file.
  struct Case {
    const char* name;
    const char* modem;
    const char* file;  // nullptr: nothing is shown
  } cases[] = {
      {"smssent", "1", "/var/log/modem0_sent.log"},
      {"smsinbox", "8", "/var/log/modem7_recv.log"},
      {"livelog", "2", "/var/log/modem1_live.log"},
      {"smsfailure", "3", "/var/log/modem2_fail.log"},
      {"smsfailure", "9", nullptr},
      {"smssent", "0", nullptr},
      {"smssent", "", nullptr},
      {"smssent", "1x", nullptr},
      {"spreaderlog", "", "/var/log/spreader_live.log"},
      {"spreaderlogs", "4", "/var/log/spreader_live.log"},
      {"httprecvfailurelog", "", "/var/log/recv_api_fail.log"},
      {"httprecvlog", "", "/var/log/recv_api_live.log"},
      {"systemlog", "", "/var/log/system.log"},
      {"httpsentlivelog", "", "/var/log/send_http_api_live.log"},
      {"tcpsentlivelog", "", "/var/log/send_tcp_api_live.log"},
      {"../config/api.conf", "1", nullptr},
      {"smssent/../../config", "1", nullptr},
      {"", "", nullptr},
  };
  // Each file contains its own path, so the second loop can tell which file was opened. All are
  // written first, which makes a wrong choice show up as wrong text and not as empty output.
  for (const Case& c : cases) {
    if (c.file) write_unit(c.file, std::string(c.file) + " <b>&'\"</b>\nsecond line\n");
  }
  // From the log directory the name "../config/api.conf" leads to this file, so the empty result
  // in its case isn't due to a missing target.
  write_unit("/var/config/api.conf", "secret=1\n");
  for (const Case& c : cases) {
    std::string expected;
    if (c.file)
      expected = "<PRE>\n" + std::string(c.file) + " &lt;b&gt;&amp;&#039;&quot;&lt;/b&gt;\nsecond line\n</PRE>\n";
    EXPECT_EQ(run(logs, {"webscript", "logs", c.name, c.modem}), expected) << c.name << " " << c.modem;
  }
  // A log the filing has not written yet shows nothing.
  EXPECT_EQ(run(logs, {"webscript", "logs", "smssent", "5"}), "");
}

}  // namespace
}  // namespace zept::pagefill
