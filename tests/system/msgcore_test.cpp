// msgcore as a process in a sandboxed unit root, with a stand-in transceiver
// at <root>/bin/mlink: start-up, supervision of the transceiver, signals, the
// GUI port framing, the job queue across restarts and bad input.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "datagram.h"
#include "msgcore_fixture.h"
#include "sqlite_db.h"
#include "test_support.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/mlink_pid_record.h"

using namespace zept;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using test::kill_mlinks;


// Running (not zombie) processes named "mlink" in this sandbox.
int running_mlinks() { return test::running_processes("mlink"); }

std::vector<std::string> lines_starting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  return out;
}

// One GUI client: the length datagram, the command, then the reply.
struct GuiClient {
  UniqueFd fd = unbound_udp();
  // `length`: a length datagram of the test's own instead of the right one.
  void send(const std::string& command, std::optional<std::string> length = std::nullopt) {
    if (!length) {
      send_gui_command(fd.get(), command);
      return;
    }
    send_udp_loopback(fd.get(), endpoints::kGuiPort, nul_padded(*length, kGuiLengthDatagramSize));
    send_udp_loopback(fd.get(), endpoints::kGuiPort, command);
  }
  std::optional<std::string> reply(std::chrono::milliseconds timeout = 10s) {
    if (wait_readable(fd.get(), static_cast<double>(timeout.count()) / 1000.0) != 1) return std::nullopt;
    Datagram datagram;
    if (receive_datagram(fd.get(), kGuiReplyReadSize, datagram) < 0) return std::nullopt;
    return datagram.bytes;
  }
};

std::optional<std::string> gui(const std::string& command) {
  GuiClient client;
  client.send(command);
  return client.reply();
}

class MsgcoreTest : public test::MsgcoreWithStandIn {
 protected:
  void set_modem_status(const std::string& value) {
    test::write_file(root_ / "/var/config/mdm0_initstrings", "signal_strength_cmd=AT+CSQ\nstatus=" + value + "\n");
  }
  std::string mlink_log() { return test::read_file(root_ / "/var/log/fake_mlink.log"); }
  size_t starts() { return lines_starting(mlink_log(), "start ").size(); }
  // Lets the loop run a few passes (each at most 2 scaled seconds).
  void let_loop_run() { usleep(static_cast<useconds_t>(4 * 2 * kScale * 1e6)); }
  bool answers() { return gui("sms-jobs-cancel 4") == std::optional<std::string>("SUCCESS"); }
  MlinkPidRecord pid_record() {
    MlinkPidRecord record;
    read_mlink_pid_record(root_ / "/var/run/mlink_pid_file", 0, record);
    return record;
  }
  void send_to_mlink_socket(const std::string& text) {
    send_unix_once(root_ / endpoints::kMsgcoreSocket, text);
  }
  std::vector<int> queued_priorities() {
    Database db;
    db.open(root_ / "/var/Jobs/PendingJobs.db", SQLITE_OPEN_READONLY);
    std::vector<int> out;
    db.run("select priority from job_table order by rowid", {}, [&](Statement& s) {
      out.push_back(static_cast<int>(s.column_int(0)));
      return true;
    });
    return out;
  }

};

TEST_F(MsgcoreTest, EnabledModemGetsItsTransceiverOnTtyS0) {
  start();
  ASSERT_TRUE(test::wait_until([&] { return starts() == 1; }));
  EXPECT_EQ(lines_starting(mlink_log(), "start ")[0].substr(lines_starting(mlink_log(), "start ")[0].rfind(' ') + 1),
            "/dev/ttyS0");
  EXPECT_NE(mlink_log().find(root_ / "/bin/mlink /dev/ttyS0"), std::string::npos) << mlink_log();
  EXPECT_EQ(running_mlinks(), 1);
  // The start-up files.
  EXPECT_EQ(test::read_file(root_ / "/var/run/wirelessmodems"), "/dev/ttyS0\n");
  EXPECT_EQ(fs::file_size(root_ / "/var/run/mlink_pid_file"), 152u);
  EXPECT_EQ(test::read_file(root_ / "/var/config/sms_stats_file"), std::string(24, '\0'));
  EXPECT_EQ(test::read_file(root_ / "/var/run/trig_stat"), std::string(8, '\0'));
  // The start load reads Address_Book and removes it: the book lives in memory.
  EXPECT_TRUE(fs::is_directory(root_ / "/var/AddressBook"));
  EXPECT_FALSE(fs::exists(root_ / "/var/AddressBook/Address_Book"));
  EXPECT_FALSE(fs::exists(root_ / "/var/run/init_address_book"));
  EXPECT_TRUE(fs::exists(root_ / endpoints::kOutboxSenderSocket));
  EXPECT_TRUE(fs::exists(root_ / endpoints::kInboxSenderSocket));
  EXPECT_TRUE(fs::exists(root_ / "/var/Jobs/PendingJobs.db"));
  EXPECT_EQ(test::read_file(root_ / "/var/run/job_stats_file"), "0\n0\n0\n0\n0\n0");
  // The time client runs once, a second after start-up.
  EXPECT_TRUE(test::wait_until([&] {
    return test::read_file(root_ / "/var/log/standins.log").find("/bin/msntp") != std::string::npos;
  }));
  EXPECT_EQ(stop(), 1) << "SIGTERM ends the server with status 1";
}

TEST_F(MsgcoreTest, DisabledModemGetsNoTransceiverEvenAfterSigchld) {
  set_modem_status("disable");
  start();
  ASSERT_TRUE(answers());
  server_->signal(SIGCHLD);
  let_loop_run();
  ASSERT_TRUE(answers());
  EXPECT_EQ(starts(), 0u);
  EXPECT_EQ(running_mlinks(), 0);
}

TEST_F(MsgcoreTest, AKilledTransceiverIsReplacedByOneNewOne) {
  start();
  ASSERT_TRUE(test::wait_until([&] { return starts() == 1 && pid_record().pid != 0; }));
  pid_t first = pid_record().pid;
  kill(first, SIGKILL);
  ASSERT_TRUE(test::wait_until([&] { return starts() == 2; })) << mlink_log();
  ASSERT_TRUE(test::wait_until([&] { return pid_record().pid != first && pid_record().pid != 0; }));
  let_loop_run();
  EXPECT_EQ(starts(), 2u);
  EXPECT_EQ(running_mlinks(), 1);
}

TEST_F(MsgcoreTest, DialoutLendsTheLineUntilReleased) {
  start();
  ASSERT_TRUE(test::wait_until([&] { return starts() == 1 && pid_record().pid != 0; }));
  EXPECT_EQ(gui("DialoutRequest /dev/ttyS0"), std::optional<std::string>(""));
  EXPECT_EQ(lines_starting(mlink_log(), "stop ").size(), 1u) << "the transceiver got SIGTERM";
  EXPECT_EQ(pid_record().dialout, 1);
  EXPECT_EQ(pid_record().pid, 0);
  EXPECT_EQ(pid_record().device, "/dev/ttyS0");

  server_->signal(SIGCHLD);
  let_loop_run();
  ASSERT_TRUE(answers());
  EXPECT_EQ(starts(), 1u) << "nothing restarts it while the line is lent out";
  EXPECT_EQ(running_mlinks(), 0);

  EXPECT_EQ(gui("DialoutRelease /dev/ttyS0"), std::optional<std::string>(""));
  ASSERT_TRUE(test::wait_until([&] { return starts() == 2; }));
  EXPECT_EQ(pid_record().dialout, 0);
  EXPECT_TRUE(test::wait_until([&] { return running_mlinks() == 1; }));

  // A second release does not put a second transceiver on the line.
  EXPECT_EQ(gui("DialoutRelease /dev/ttyS0"), std::optional<std::string>(""));
  let_loop_run();
  EXPECT_EQ(starts(), 2u);
  EXPECT_EQ(gui("DialoutRelease /etc/passwd"), std::optional<std::string>(""));
  EXPECT_EQ(starts(), 2u);
}

TEST_F(MsgcoreTest, DialoutRequestLeavesAProgramNamedByAStaleRecordAlone) {
  set_modem_status("disable");
  start();
  test::Process bystander({"sleep", "30"});
  MlinkPidRecord stale;
  stale.device = "/dev/ttyS0";
  stale.pid = static_cast<uint16_t>(bystander.pid());
  ASSERT_TRUE(write_mlink_pid_record(root_ / "/var/run/mlink_pid_file", 0, stale));
  EXPECT_EQ(gui("DialoutRequest /dev/ttyS0"), std::optional<std::string>(""));
  EXPECT_EQ(pid_record().dialout, 1);
  EXPECT_TRUE(bystander.running());
}

TEST_F(MsgcoreTest, SaveSignalRemovesTheFlagFileAndLeavesOneTransceiver) {
  start();
  ASSERT_TRUE(test::wait_until([&] { return starts() == 1; }));
  test::write_file(root_ / "/var/run/save_flag_file", std::to_string(server_->pid()));
  server_->signal(SIGUSR1);
  ASSERT_TRUE(test::wait_until([&] { return !fs::exists(root_ / "/var/run/save_flag_file"); }));
  EXPECT_EQ(test::read_file(root_ / "/var/run/save_flg_file"), "save_flag==1\nafter strcpy,parse\n");
  // The save's shell commands end too; they must not start another transceiver.
  let_loop_run();
  ASSERT_TRUE(answers());
  EXPECT_EQ(starts(), 1u) << mlink_log();
  EXPECT_EQ(running_mlinks(), 1);
  EXPECT_TRUE(lines_starting(mlink_log(), "nobind ").empty());
}

TEST_F(MsgcoreTest, ASecondStartReusesTheModemSegmentAndResetsItsByte) {
  start();
  int id = shmget(99, 1, 0);
  ASSERT_GE(id, 0);
  auto* byte = static_cast<char*>(shmat(id, nullptr, 0));
  ASSERT_NE(byte, reinterpret_cast<char*>(-1));
  EXPECT_EQ(*byte, '0');
  *byte = '1';
  stop();
  start();
  EXPECT_EQ(shmget(99, 1, 0), id);
  EXPECT_EQ(*byte, '0');
  shmdt(byte);
  int flags = shmget(12, 18, 0);
  EXPECT_GE(flags, 0) << "the high-priority flags exist";
}

TEST_F(MsgcoreTest, QueuedRequestsLeaveByPriorityOnePerNextJobAndSurviveARestart) {
  // The stand-in transceiver takes each job (a job nobody took would be
  // handed again at the next "P_JB"); the test asks for the next job.
  set_modem_status("enable");
  start();
  // An empty queue answers the balancer "NOJOBS", which makes the server busy.
  UniqueFd balancer = bind_udp_loopback(endpoints::kSpreaderPort);
  ASSERT_TRUE(balancer);
  send_udp_once(endpoints::kLoadBalancerPort, "LB_OK request");
  ASSERT_EQ(wait_readable(balancer.get(), 10), 1);
  Datagram answer;
  receive_datagram(balancer.get(), 128, answer);
  EXPECT_EQ(answer.bytes, std::string("NOJOBS") + '\0');

  for (const char* name : {"req-0-0-1", "req-0-0-3", "req-0-0-2"}) {
    test::write_file(root_ / (std::string("/var/tmp/") + name), "admin)|(0)|(2)|(hi)|(NUMBER:3:123)|(NAME:0:)|(GROUP:0:)|(");
    EXPECT_EQ(gui(std::string("send-sms /var/tmp/") + name), std::optional<std::string>("OK"));
  }
  EXPECT_EQ(queued_priorities(), (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(test::read_file(root_ / "/var/run/job_stats_file"), "3\n1\n1\n1\n0\n0");
  // The transceiver's view: a high-priority job waits for modem 0.
  auto* flags = static_cast<uint16_t*>(shmat(shmget(12, 18, 0), nullptr, SHM_RDONLY));
  ASSERT_NE(flags, reinterpret_cast<uint16_t*>(-1));
  EXPECT_EQ(flags[0], 1);

  send_to_mlink_socket("P_JB");
  ASSERT_TRUE(test::wait_until([&] { return queued_priorities() == std::vector<int>{1, 2}; }));
  EXPECT_TRUE(test::wait_until([&] { return flags[0] == 0; }));
  shmdt(flags);
  send_to_mlink_socket("P_JB");
  ASSERT_TRUE(test::wait_until([&] { return queued_priorities() == std::vector<int>{1}; }));

  // The last one waits through a restart and is taken after it.
  EXPECT_EQ(stop(), 1);
  start();
  EXPECT_EQ(test::read_file(root_ / "/var/run/job_stats_file"), "1\n1\n0\n0\n0\n0");
  send_to_mlink_socket("P_JB");
  ASSERT_TRUE(test::wait_until([&] { return queued_priorities().empty(); }));
  // The queue is empty and the job taken after the restart went to mlink.
  EXPECT_TRUE(test::wait_until([&] {
    return test::read_file(root_ / "/var/run/job_stats_file") == "0\n0\n0\n0\n0\n1";
  })) << test::read_file(root_ / "/var/run/job_stats_file");
}

TEST_F(MsgcoreTest, GuiCommandsAreCutToTheirLengthAndAnsweredToTheirOwnSenders) {
  set_modem_status("disable");
  start();
  GuiClient cut;
  cut.send("sms-jobs-cancel 0", "15");
  EXPECT_EQ(cut.reply(), std::optional<std::string>("Invalid String to Parse"));

  struct Case {
    std::string command;
    std::string reply;
  } cases[] = {
      {"sms-jobs-cancel 1", "SUCCESS"},
      {"sms-jobs-cancel", "Invalid String to Parse"},
      {"no-such-command ^|^", "ERROR"},
      {"send-sms /var/config/x-0-0-2", "ERROR:Invalid request file"},
      {"sms-jobs-cancel -3", "ERROR"},
  };
  std::vector<GuiClient> clients(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) clients[i].send(cases[i].command);
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(clients[i].reply(), std::optional<std::string>(cases[i].reply)) << cases[i].command;

  // From one client, the replies come back in the order of the commands.
  GuiClient one;
  for (const Case& c : cases) one.send(c.command);
  for (const Case& c : cases) EXPECT_EQ(one.reply(), std::optional<std::string>(c.reply)) << c.command;
}

TEST_F(MsgcoreTest, SignalsThatOnlyReportOrEndTheServer) {
  set_modem_status("disable");
  start();
  server_->signal(SIGUSR2);
  ASSERT_TRUE(test::wait_until([&] { return server_->stderr_text().find("set_job_fn:(unused:12)") != std::string::npos; }));
  EXPECT_TRUE(answers());
  server_->signal(SIGSEGV);
  EXPECT_EQ(server_->wait(20s), 1);
  server_.reset();
}

TEST_F(MsgcoreTest, BadInputOnAnySocketIsIgnored) {
  set_modem_status("disable");
  start();
  // The transceiver socket.
  send_to_mlink_socket("garbage that is no message");
  send_to_mlink_socket(std::string(600, 'x'));
  send_to_mlink_socket("");
  // The balancer port.
  for (const std::string& text : {std::string("LB_OK reply"), std::string("LB_OK x y z w v u t"),
                                  std::string(200, 'L'), std::string("LB_OK reply 12 -1"), std::string()})
    send_udp_once(endpoints::kLoadBalancerPort, text);
  ASSERT_TRUE(answers());

  // The GUI port: a length with no command, then a client that does it
  // right, at once and after the bounded wait.
  UniqueFd lonely = unbound_udp();
  send_udp_loopback(lonely.get(), endpoints::kGuiPort, nul_padded("10", kGuiLengthDatagramSize));
  EXPECT_TRUE(answers()) << "a lost command does not shift the next client's pair";
  send_udp_loopback(lonely.get(), endpoints::kGuiPort, nul_padded("10", kGuiLengthDatagramSize));
  usleep(static_cast<useconds_t>(3 * kScale * 1e6));
  EXPECT_TRUE(answers()) << "a lost command costs at most the bounded wait";
  // A length that is not a number, an empty datagram, a command larger than
  // its buffer, an absurd length.
  send_udp_once(endpoints::kGuiPort, "abc");
  send_udp_once(endpoints::kGuiPort, "");
  send_udp_once(endpoints::kGuiPort, std::string(3000, '9'));
  GuiClient big;
  big.send("sms-jobs-cancel 4" + std::string(5000, 'x'), "17");
  EXPECT_EQ(big.reply(), std::optional<std::string>("SUCCESS"));
  GuiClient absurd;
  absurd.send("sms-jobs-cancel 4", "99999");
  EXPECT_EQ(absurd.reply(), std::optional<std::string>("SUCCESS"));
  // A reply is never longer than 599 bytes, and the server is still there.
  EXPECT_TRUE(answers());
  EXPECT_TRUE(server_->running());
}

}  // namespace

TEST_F(MsgcoreTest, AQueuedRequestIsWrittenBackOnlyUnderItsOwnName) {
  set_modem_status("disable");
  start();
  UniqueFd balancer = bind_udp_loopback(endpoints::kSpreaderPort);
  ASSERT_TRUE(balancer);
  send_udp_once(endpoints::kLoadBalancerPort, "LB_OK request");  // an empty queue: the server is busy now
  ASSERT_EQ(wait_readable(balancer.get(), 10), 1);

  std::string request = root_ / "/var/tmp/planted-0-0-2";
  test::write_file(request, "admin)|(0)|(2)|(hi)|(NUMBER:3:123)|(NAME:0:)|(GROUP:0:)|(");
  EXPECT_EQ(gui("send-sms /var/tmp/planted-0-0-2"), std::optional<std::string>("OK"));
  EXPECT_EQ(queued_priorities(), (std::vector<int>{2}));
  // While the request waits in the queue, someone plants a link at its name.
  std::string victim = root_ / "/var/config/victim";
  test::write_file(victim, "keep me\n");
  std::filesystem::remove(request);
  std::filesystem::create_symlink(victim, request);

  send_to_mlink_socket("P_JB");
  ASSERT_TRUE(test::wait_until([&] { return queued_priorities().empty(); }));
  EXPECT_EQ(test::read_file(victim), "keep me\n");
}
