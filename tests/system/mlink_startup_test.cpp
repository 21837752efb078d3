// Start-up, SIM events, resets, statistics and recovery after a crash.
#include <signal.h>

#include <algorithm>
#include <map>
#include <set>

#include "mlink_fixture.h"

using namespace mlinktest;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

// The order matters, as runs_in_order checks it. Text mode and full headers are set before AT+CNMI
// turns on direct delivery, so that the first +CMT already has the expected form.
const std::vector<std::string> kInitList = {"ATE0",      "AT+CMEE=1", "AT+CMGF=1", "AT+CSDH=1",
                                            "AT+WUSS=1", "AT+CSMS=1", "AT+WIND=9", "AT+CNMI=2,2,0,0,0"};

// True when the entries of `list` appear in `commands` in this order from
// position `from` on (other commands may stand between them).
bool runs_in_order(const std::vector<std::string>& commands, size_t from,
                   const std::vector<std::string>& list) {
  // The start position must not lie beyond the end of the list, since the iterator is moved there
  // unchecked.
  auto at = commands.begin() + static_cast<long>(from);
  for (const std::string& wanted : list) {
    at = std::find(at, commands.end(), wanted);
    if (at == commands.end()) return false;
    // Stepping past the match keeps one command from serving two entries: a value listed twice has
    // to be sent twice.
    ++at;
  }
  return true;
}

TEST_F(MlinkFixture, StartsWithResetAndInitListThenAsksForWork) {
  start_and_wait_ready();
  // the start-up ends with the first signal poll
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CSQ") == 1; }, 20s));
  std::vector<std::string> commands = modem->commands();
  ASSERT_FALSE(commands.empty());
  // The reset has to be the very first command, because it would undo settings made before it; the
  // init list is therefore looked for from position 1.
  EXPECT_EQ(commands.front(), "AT+CFUN=0");
  EXPECT_TRUE(runs_in_order(commands, 1, kInitList));
  // The shared byte holds the character '1' or '0', not a number. It must be back at '0' after an
  // orderly exit, so that nobody counts on a modem without a process.
  EXPECT_EQ(usable.bytes()[0], '1');
  zept::MlinkPidRecord record;
  ASSERT_TRUE(zept::read_mlink_pid_record(root / zept::kMlinkPidFile, 0, record));
  EXPECT_EQ(record.device, "/dev/ttyS0");
  // The record stores 16 bits of the process id, so the real one is cut the same way: 70000 would
  // be compared as 4464.
  EXPECT_EQ(record.pid, static_cast<uint16_t>(mlink.pid()));
  // the storage check and the stored-message sweep of both memories
  EXPECT_GE(modem->count("AT+CPMS?"), 1u);
  EXPECT_GE(modem->count("AT+CMGL=\"REC UNREAD\""), 2u);
  // This repeats the count from above to show that the sweep and the storage check did not bring a
  // second poll with them.
  EXPECT_EQ(modem->count("AT+CSQ"), 1u);

  mlink.signal(SIGTERM);
  EXPECT_EQ(mlink.wait(10s), 0);
  EXPECT_EQ(usable.bytes()[0], '0');
}

TEST_F(MlinkFixture, WithoutSimTheInitWaitsThenJobsWaitUntilTheSimIsReady) {
  modem->set_sim_present(false);
  auto started = std::chrono::steady_clock::now();
  start();
  // the SIM wait: 9 reads 20 seconds apart before AT+CMEE=1 is sent anyway
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CMEE=1") >= 1; }, 30s));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Nine waits of 20 seconds are 180 on the scaled clock; a tenth is allowed for rounding and
  // timers that run short.
  EXPECT_GE(waited, 0.9 * 180 * kScale);
  // The sweep of both memories comes late in the start-up. Waiting for it means that the job meets
  // a process already at work, with just the SIM missing.
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CMGL=\"REC UNREAD\"") >= 2; }, 30s));

  std::string job = write_job("fileSim1-0-2", 0, "waiting", {"111", "222"});
  send_reference(job);
  // The job is listed on arrival, before anything is sent, so it would survive a crash during the
  // wait for the SIM.
  ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/run/unfinished_jobs") == job + "\n"; }, 10s));
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(40000 * kScale)));
  EXPECT_EQ(modem->submitted().size(), 0u);
  // No request for work may go out while the SIM is missing, or msgcore would hand over jobs that
  // cannot be sent.
  EXPECT_EQ(count_messages("P_JB"), 0u);
  EXPECT_TRUE(path_exists(root / job));

  // The reference is not sent again: the modem's notice alone has to start the waiting job.
  modem->inject("\r\n+WIND: 4\r\n");
  ASSERT_TRUE(wait_submitted(2));
  EXPECT_EQ(modem->submitted()[0].body, "waiting");
  EXPECT_TRUE(wait_until([&] { return !path_exists(root / job); }, 10s));
}

TEST_F(MlinkFixture, SimRemovedStopsSendingWithoutDroppingJobs) {
  start_and_wait_ready();
  modem->inject("\r\n+WIND: 0\r\n");
  // The job must follow the change of the shared byte. Sent earlier, it could go out before the
  // removal was noticed.
  ASSERT_TRUE(wait_until([&] { return usable.bytes()[0] == '0'; }, 10s));
  std::string job = write_job("fileWind-0-2", 0, "after the SIM", {"333"});
  send_reference(job);
  ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/run/unfinished_jobs") == job + "\n"; }, 10s));
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(40000 * kScale)));
  EXPECT_TRUE(modem->submitted().empty());
  modem->inject("\r\n+WIND: 4\r\n");
  ASSERT_TRUE(wait_submitted(1));
  EXPECT_EQ(usable.bytes()[0], '1');
  EXPECT_TRUE(wait_message_text("P_JB"));
}

TEST_F(MlinkFixture, WithoutSimTheModemIsResetAfterTenMinutes) {
  // Fast, but not so fast that a busy machine misses the modem's answers
  // and resets for that instead.
  constexpr double kFast = 0.01;
  modem->set_sim_present(false);
  auto started = std::chrono::steady_clock::now();
  start(kFast);
  // The first of the two resets belongs to the start-up, so the second is the one under test.
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CFUN=0") == 2; }, 30s));
  double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Ten minutes at a scale of 0.01 are 6 seconds, and with the tenth of slack at least 5.4 must
  // have passed. An earlier reset would have another cause.
  EXPECT_GE(waited, 0.9 * 600 * kFast);
  EXPECT_EQ(count_messages("P_JB"), 0u);
}

TEST_F(MlinkFixture, ReregisterFlagFileCausesOneReset) {
  start_and_wait_ready();
  // The start-up uses AT+CFUN=0, so a later AT+CFUN=1 can be put down to the flag file.
  EXPECT_EQ(modem->count("AT+CFUN=1"), 0u);
  write_file(root / "/var/run/reregister_now.0", "");
  ASSERT_TRUE(wait_until([&] { return !path_exists(root / "/var/run/reregister_now.0"); }, 10s));
  // AT+CNMI ends the init list, so further ones show that the list was run again after the reset.
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CNMI=2,2,0,0,0") >= 4; }, 20s));
  // A flag that was acted on twice would bring a second reset, and this pause gives it time to
  // show.
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(modem->count("AT+CFUN=1"), 1u);
}

TEST_F(MlinkFixture, ResetCommandAndSignalCommandDatagrams) {
  start_and_wait_ready();
  size_t resets = modem->count("AT+CFUN=0");
  send_datagram(zept::signal_strength_command("AT+CSQ=1"));
  send_reference("cmd signal_strength_cmd nothing here");  // neither AT nor at: ignored
  send_datagram(zept::reset_modem_command());
  // The count must rise by exactly one: neither the new signal command nor the ignored one may
  // cause a reset.
  ASSERT_TRUE(wait_until([&] { return modem->count("AT+CFUN=0") == resets + 1; }, 10s));
  // a cmd datagram with an unknown word is a job reference, dropped as no file has that name
  send_reference("cmd whatever");
  // Dropping a job has to end in a request for the next one as well, or msgcore would wait for it
  // and the queue would stand still.
  EXPECT_TRUE(wait_message_text("P_JB"));
  EXPECT_TRUE(wait_until([&] { return read_file(root / "/var/run/unfinished_jobs").empty(); }, 10s));
}

TEST_F(MlinkFixture, StatisticsSurviveARestart) {
  start_and_wait_ready();
  send_reference(write_job("fileStat-0-2", 0, "count me", {"1", "2", "3"}));
  ASSERT_TRUE(wait_submitted(3));
  ASSERT_TRUE(wait_message_text("P_JB"));
  mlink.signal(SIGUSR1);
  std::string path = root / "/var/run/sms_stats_modem0";
  // SIGUSR1 makes the process write its figures to the file. One job with three recipients counts
  // 3, so the count is of messages, not jobs.
  ASSERT_TRUE(wait_until([&] { return read_file(path).find("smsCount=3\n") != std::string::npos; }, 10s));
  EXPECT_NE(read_file(path).find("sim_status=Enabled\n"), std::string::npos);
  EXPECT_NE(read_file(path).find("sigVal=17\n"), std::string::npos);
  mlink.signal(SIGTERM);
  ASSERT_EQ(mlink.wait(10s), 0);
  // The file is replaced while no process runs. A signal value of 21 differs from the 17 seen
  // before, so finding it later proves that the file was read.
  write_file(path, "sigVal=21\nsmsCount=3\nsend_rate=4\nrecv_rate=5\nsim_status=Enabled\n");
  // An answer without a signal value leaves the poll nothing to store, which would otherwise
  // replace the 21.
  modem->set_csq("\r\nOK\r\n");
  // a slower clock, so that the first timer tick (which recomputes the rates)
  // comes well after the file is read back
  start(0.05);
  ASSERT_TRUE(wait_message_text("P_JB", 30s));
  send_reference(write_job("fileStat2-0-2", 0, "one more", {"4"}));
  ASSERT_TRUE(wait_submitted(4));
  ASSERT_TRUE(wait_message_text("P_JB"));
  mlink.signal(SIGUSR1);
  // The count goes on from the file: 3 read back and 1 sent make 4, where a fresh start would show
  // 1.
  EXPECT_TRUE(wait_until([&] { return read_file(path).find("smsCount=4\n") != std::string::npos; }, 10s));
  std::string content = read_file(path);
  EXPECT_NE(content.find("sigVal=21\n"), std::string::npos) << content;
  EXPECT_NE(content.find("send_rate=4\n"), std::string::npos) << content;
  EXPECT_NE(content.find("recv_rate=5\n"), std::string::npos) << content;
}

TEST_F(MlinkFixture, KilledInTheMiddleOfAJobSendsEveryRecipientAfterRestart) {
  start_and_wait_ready();
  std::vector<std::string> numbers;
  for (int i = 1; i <= 20; ++i) numbers.push_back(std::to_string(1000 + i));
  std::string job = write_job("fileCrash-0-2", 0, "crash safe", numbers);
  send_reference(job);
  ASSERT_TRUE(wait_submitted(8));
  mlink.signal(SIGKILL);
  mlink.wait(5s);
  size_t before = modem->submitted().size();
  // With 20 submissions the kill would have come too late and the rest of the test would show
  // nothing about recovery.
  EXPECT_LT(before, 20u);
  start();
  // Recipients are counted by distinct number, because one sent twice would bring the plain total
  // to 20 with another still missing.
  ASSERT_TRUE(wait_until([&] {
    std::set<std::string> seen;
    for (const Submitted& s : modem->submitted()) seen.insert(s.number);
    return seen.size() == 20;
  }, 40s));
  ASSERT_TRUE(wait_until([&] { return !path_exists(root / job); }, 10s));
  std::map<std::string, int> times;
  for (const Submitted& s : modem->submitted()) times[s.number]++;
  int twice = 0;
  for (const auto& [number, n] : times) {
    EXPECT_LE(n, 2) << number;
    twice += n - 1;
  }
  // The recipient being sent at the kill may go out again, as its submission can be complete
  // before the position is saved. A second repeat would mean that the position is not saved after
  // each recipient.
  EXPECT_LE(twice, 1);
  // The job file goes first at a job's end; its line and the position follow.
  EXPECT_TRUE(wait_until([&] {
    return read_file(root / "/var/run/unfinished_jobs").empty() &&
           read_file(root / "/var/run/ftell_pos_of_jobs_file") == "0\n";
  }, 10s))
      << read_file(root / "/var/run/unfinished_jobs");
  EXPECT_EQ(read_file(root / "/var/run/unfinished_jobs"), "");
  EXPECT_EQ(read_file(root / "/var/run/ftell_pos_of_jobs_file"), "0\n");
}

TEST_F(MlinkFixture, RestartQueuesUnfinishedJobsInOrderAndResumesTheFirst) {
  std::vector<std::string> first_numbers = {"11", "12", "13"};
  std::string first = write_job("fileRes1-0-2", 0, "first", first_numbers);
  std::string second = write_job("fileRes2-0-2", 0, "second", {"21"});
  // This sets up by hand what a crash leaves behind: two listed jobs and a position in the first
  // one's file.
  write_file(root / "/var/run/unfinished_jobs", first + "\n" + second + "\n");
  // after the first recipient record
  write_file(root / "/var/run/ftell_pos_of_jobs_file", std::to_string(12 + 5 + 50) + "\n");
  start();
  ASSERT_TRUE(wait_submitted(3));
  std::vector<Submitted> sent = modem->submitted();
  // The saved position is 67: 12 bytes before the text, 5 letters of "first" and one record of 50.
  // Reading goes on at the second record, so 11 is skipped.
  EXPECT_EQ(sent[0].number, "12");
  EXPECT_EQ(sent[1].number, "13");
  // The position belongs to the first job alone. The second is read from its beginning; applying
  // 67 there too would skip 21.
  EXPECT_EQ(sent[2].number, "21");
}

}  // namespace
