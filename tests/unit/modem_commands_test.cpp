// The modem settings commands through msgcore's command table: the dialing
// file and limit, the signal-strength command, enabling and disabling the
// modem, the modem reset, the push settings and the key writer. What leaves
// for the transceivers and cfgd is recorded; the push client's and the
// inbox's sockets are real sockets in the unit root.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "gui_fields.h"
#include "big_endian.h"
#include "datagram.h"
#include "dialing_settings.h"
#include "wire/endpoints.h"
#include "wire/mlink_pid_record.h"
#include "wire/transceiver_command.h"
#include "modem_commands.h"
#include "msgcore_server.h"
#include "msgcore_test_root.h"
#include "push_settings.h"

namespace zept::msgcore {
namespace {

namespace fs = std::filesystem;
using msgcore_test::host;
using namespace std::chrono_literals;

// The 2-second pauses and the restart spacing at a hundredth.
const bool kScaled = (setenv("ZEPT_TIME_SCALE", "0.01", 1), true);

// Paths as the unit sees them. The functions under test take them unchanged, while direct file
// access in the tests must go through host().
const std::string kDialing = kInternationalDialingFile;
const std::string kHttpConf = kHttpServerConf;

// The directory must exist, since the iterator throws otherwise. Its order is unspecified, so
// callers expect an empty list, a single name or the same list as before.
std::vector<std::string> files_in(const std::string& unit_dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(host(unit_dir))) names.push_back(entry.path().filename());
  return names;
}

// A socket of the unit root and what arrives there.
struct Listener {
  // The socket is bound on construction, so a Listener must exist before the command whose
  // datagram it is to catch.
  explicit Listener(const std::string& unit) : fd(bind_unix_datagram(unit, true)) {}
  // Drains the socket without blocking and stops at the first failed receive. A second call
  // therefore returns only what came in since the first, which lets one Listener serve several
  // cases.
  std::vector<std::string> received() {
    std::vector<std::string> out;
    Datagram datagram;
    while (receive_datagram(fd.get(), 1024, datagram, MSG_DONTWAIT) >= 0) out.push_back(datagram.bytes);
    return out;
  }
  UniqueFd fd;
};

// Each test gets emptied directories and a new server, and run() passes one command line through
// that server's command table. The links to the transceivers, to cfgd and to the push client's
// start and stop are lambdas that append to the members below. A test then compares three things:
// the reply, what was recorded, and the settings file left behind.
class ModemCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kScaled);
    for (const char* dir : {"/var/config", "/var/run", "/var/tmp", "/tmp", "/bin", "/var/log"}) {
      fs::remove_all(host(dir));
      fs::create_directories(host(dir));
    }
    // The limit lives outside the server object, so a new server does not clear what the previous
    // test left in it.
    dialing_limit() = 0;
    server_ = std::make_unique<MsgcoreServer>(std::make_unique<msgcore_test::RecordingOutlets>());
    ModemLinks links;
    links.to_mlink = [this](int modem, std::string_view datagram) {
      // The datagram has a fixed size whatever its text. Only the part before the first zero byte
      // is recorded, so the tests can compare plain command words.
      EXPECT_EQ(datagram.size(), kTransceiverCommandSize);
      mlink_.emplace_back(modem, std::string(datagram.substr(0, datagram.find('\0'))));
      return std::string("SUCCESS");
    };
    links.to_cfgd = [this](std::string_view text) {
      // The text is recorded even when cfgd_works_ is false; only the result tells the command
      // that the sending failed.
      cfgd_.emplace_back(text);
      return cfgd_works_;
    };
    // Start from the real push control and then replace just the two process actions. The
    // datagrams to the push client and the inbox still take the real path, so Listener can see
    // them. The replacements must follow this assignment, or it would overwrite them.
    links.push = unit_push_control();
    links.push.stop_push_client = [this] { push_events_.push_back("stop"); };
    links.push.start_push_client = [this] { push_events_.push_back("start"); };
    register_modem_commands(*server_, std::move(links));
  }
  void TearDown() override {
    // server_ is null if SetUp stopped at its first assertion. The child must be above 0 because
    // kill() with 0 or -1 addresses a group of processes instead of one. waitpid() then collects
    // the killed child so that no zombie stays behind.
    if (server_ && server_->supervisor.child() > 0) {
      kill(server_->supervisor.child(), SIGKILL);
      waitpid(server_->supervisor.child(), nullptr, 0);
    }
  }

  std::string run(const std::string& command) { return server_->commands.dispatch(command); }
  void write(const std::string& unit, const std::string& content) { test::write_file(host(unit), content); }
  std::string read(const std::string& unit) { return test::read_file(host(unit)); }
  // Builds a zeroed 152-byte file and fills in record 0, which belongs to modem 1. A pid of 0
  // stands for no known process, and a dialout of 1 for a line that is lent out.
  void write_pid_record(uint16_t pid, uint16_t dialout = 0) {
    write("/var/run/mlink_pid_file", std::string(152, '\0'));
    ASSERT_TRUE(write_mlink_pid_record(kMlinkPidFile, 0, {"/dev/ttyS0", pid, dialout}));
  }

  std::unique_ptr<MsgcoreServer> server_;
  std::vector<std::pair<int, std::string>> mlink_;
  std::vector<std::string> cfgd_;
  std::vector<std::string> push_events_;
  // Set to false to play a cfgd that cannot be reached.
  bool cfgd_works_ = true;
};

using Sends = std::vector<std::pair<int, std::string>>;

// --- International dialing ---------------------------------------------------

TEST_F(ModemCommandsTest, StartUpReadsTheLimitFromTheFirstDecidingLine) {
  // Lines are read from the top until one decides. "disable" decides for 0, "enable" decides
  // nothing, and max-digits decides with its own value. With max-digits=7 above
  // int-dialing=disable the result is therefore 7, while the opposite order gives 0.
  struct Case {
    const char* content;
    int limit;
  } cases[] = {
      {"int-dialing=enable\nmax-digits=12\n", 12},
      {"int-dialing=disable\nmax-digits=12\n", 0},
      {"max-digits=7\nint-dialing=disable\n", 7},
      {"int-dialing=enable\nmax-digits=abc\n", 0},
      {"int-dialing=enable\n", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    write(kDialing, c.content);
    EXPECT_EQ(read_dialing_limit(), c.limit) << c.content;
  }
  fs::remove(host(kDialing));
  EXPECT_EQ(read_dialing_limit(), 0) << "a missing file leaves 0";
}

TEST_F(ModemCommandsTest, DisablingZeroesTheDigitsAndEnablingKeepsThemUntilSet) {
  write(kDialing, "int-dialing=enable\nmax-digits=9\n");
  // Set by hand because only the file was written; this gives the starting state of a unit that
  // already allows 9 digits.
  dialing_limit() = 9;

  EXPECT_EQ(run("add-sms international-dialing dialing^|^disable^|^"), "SUCCESS");
  EXPECT_EQ(read(kDialing), "int-dialing=disable\nmax-digits=0\n");
  EXPECT_EQ(mlink_, (Sends{{1, "cmd set_international_num_dial 0"}}));

  // Enabling does not bring back the earlier 9. The file still says max-digits=0 after the
  // disabling, so 0 is what the transceiver is told until a max-digits command follows.
  EXPECT_EQ(run("add-sms international-dialing dialing^|^enable^|^"), "SUCCESS");
  EXPECT_EQ(read(kDialing), "int-dialing=enable\nmax-digits=0\n");
  EXPECT_EQ(mlink_.back(), (std::pair<int, std::string>{1, "cmd set_international_num_dial 0"}));

  EXPECT_EQ(run("add-sms international-dialing max-digits^|^12^|^"), "SUCCESS");
  EXPECT_EQ(read(kDialing), "int-dialing=enable\nmax-digits=12\n");
  EXPECT_EQ(mlink_.back(), (std::pair<int, std::string>{1, "cmd set_international_num_dial 12"}));
  EXPECT_EQ(dialing_limit(), 12);
  EXPECT_EQ(mlink_.size(), 3u) << "one modem, one datagram per change";

  // Replaced through a temporary file that does not stay behind.
  EXPECT_TRUE(files_in("/var/tmp").empty());
  EXPECT_TRUE(files_in("/var/config") == std::vector<std::string>{"international_dialing"});
}

TEST_F(ModemCommandsTest, DialingRewriteKeepsOtherLinesAndAddsAMissingKey) {
  write(kDialing, "# set from the page\nint-dialing=enable\n");
  // The missing key is appended at the end; the comment line and the other setting keep their
  // places.
  EXPECT_EQ(run("add-sms international-dialing max-digits^|^5^|^"), "SUCCESS");
  EXPECT_EQ(read(kDialing), "# set from the page\nint-dialing=enable\nmax-digits=5\n");
  // Now both keys exist, so both are replaced where they stand, although the command names only
  // one of them.
  EXPECT_EQ(run("add-sms international-dialing dialing^|^disable^|^"), "SUCCESS");
  EXPECT_EQ(read(kDialing), "# set from the page\nint-dialing=disable\nmax-digits=0\n");
}

TEST_F(ModemCommandsTest, DialingChangesThatAreRefusedTouchNothing) {
  const std::string content = "int-dialing=enable\nmax-digits=4\n";
  for (const char* fields :
       {"max-digits^|^12a^|^", "max-digits^|^-1^|^", "max-digits^|^^|^", "max-digits^|^99999999999^|^",
        "max-digits^|^12", "dialing^|^maybe^|^", "digits^|^4^|^", "", "dialing"}) {
    // File and limit are set again for each case, so one wrongly accepted input cannot make the
    // following cases fail as well.
    write(kDialing, content);
    dialing_limit() = 4;
    // The refused inputs include a value without its closing ^|^ ("max-digits^|^12"), a number too
    // large for a 32-bit int, an unknown key and no fields at all.
    EXPECT_EQ(run(std::string("add-sms international-dialing ") + fields), "ERROR") << fields;
    EXPECT_EQ(read(kDialing), content) << fields;
    EXPECT_EQ(dialing_limit(), 4) << fields;
  }
  EXPECT_TRUE(mlink_.empty());

  fs::remove(host(kDialing));
  EXPECT_EQ(run("add-sms international-dialing max-digits^|^12^|^"), "ERROR");
  EXPECT_FALSE(fs::exists(host(kDialing))) << "a missing file is not created";
  EXPECT_TRUE(mlink_.empty());
}

TEST_F(ModemCommandsTest, GetDialingLeavesTheValueInTheStatusText) {
  write(kDialing, "int-dialing=enable\nmax-digits=12\n");
  dialing_limit() = 12;
  EXPECT_EQ(run("get-sms international-dialing dialing^|^"), "SUCCESS");
  // The reply is only SUCCESS or ERROR; the value itself is fetched through dialing_value(). An
  // enabled switch reads "checked" and a disabled one is empty.
  EXPECT_EQ(dialing_value(), "checked");
  EXPECT_EQ(dialing_limit(), 12);
  EXPECT_EQ(run("get-sms international-dialing max-digits^|^"), "SUCCESS");
  EXPECT_EQ(dialing_value(), "12");

  write(kDialing, "int-dialing=disable\nmax-digits=0\n");
  EXPECT_EQ(run("get-sms international-dialing dialing^|^"), "SUCCESS");
  EXPECT_EQ(dialing_value(), "");
  // Reading has a side effect: the limit was 12 before this get command, and finding dialing
  // disabled in the file sets it to 0.
  EXPECT_EQ(dialing_limit(), 0) << "dialing not enabled: no limit is kept";

  EXPECT_EQ(run("get-sms international-dialing digits^|^"), "ERROR");
  EXPECT_EQ(run("get-sms international-dialing dialing"), "ERROR");
}

TEST_F(ModemCommandsTest, EveryModemOfTheUnitIsToldTheLimit) {
  // The count is changed after the commands were registered, so the command has to look it up when
  // it runs and not at registration.
  server_->modem_count = 3;
  write(kDialing, "int-dialing=enable\nmax-digits=0\n");
  EXPECT_EQ(run("add-sms international-dialing max-digits^|^10^|^"), "SUCCESS");
  EXPECT_EQ(mlink_, (Sends{{1, "cmd set_international_num_dial 10"},
                           {2, "cmd set_international_num_dial 10"},
                           {3, "cmd set_international_num_dial 10"}}));
}

// --- Signal-strength command and modem reset ---------------------------------

TEST_F(ModemCommandsTest, SignalStrengthCommandGoesToCfgdThenToTheModem) {
  // The words are x, the AT command and the modem number. cfgd gets number and command; the
  // transceiver gets the command alone, since the number already chose the link.
  EXPECT_EQ(run("add-sms modem x AT+CSQ=1 1"), "SUCCESS");
  // Modem 8 is accepted although the unit has its default modem count here: the number is checked
  // against 1 to 8, not against the modems present. A trailing blank is harmless and the letter
  // case is passed on as typed.
  EXPECT_EQ(run("add-sms modem x at+csq 8 "), "SUCCESS");
  EXPECT_EQ(cfgd_, (std::vector<std::string>{"set signal_strength_cmd 1 AT+CSQ=1",
                                             "set signal_strength_cmd 8 at+csq"}));
  EXPECT_EQ(mlink_, (Sends{{1, "cmd signal_strength_cmd AT+CSQ=1"}, {8, "cmd signal_strength_cmd at+csq"}}));
}

TEST_F(ModemCommandsTest, SignalStrengthCommandWithAMissingOrBadWordSendsNothing) {
  for (const char* fields :
       {"x AT+CSQ", "x AT+CSQ ", "x AT+CSQ 0", "x AT+CSQ 9", "x AT+CSQ one", "x", "", "x AT+C\nSQ 1"}) {
    EXPECT_EQ(run(std::string("add-sms modem ") + fields), "ERROR") << fields;
  }
  EXPECT_TRUE(cfgd_.empty());
  EXPECT_TRUE(mlink_.empty());

  // cfgd comes first. When it cannot be told, the transceiver must not be told either, or the
  // running modem would differ from the stored setting.
  cfgd_works_ = false;
  EXPECT_EQ(run("add-sms modem x AT+CSQ 1"), "ERROR") << "no socket for cfgd";
  EXPECT_TRUE(mlink_.empty());
}

TEST_F(ModemCommandsTest, ModemResetGoesToTheNumberedModem) {
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"sms-modem-reset 1", "SUCCESS"}, {"sms-modem-reset 8^|^", "SUCCESS"}, {"sms-modem-reset 9", "ERROR"},
      {"sms-modem-reset 0", "ERROR"},   {"sms-modem-reset x", "ERROR"},      {"sms-modem-reset ", "ERROR"},
      {"sms-modem-reset -1", "ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.command), c.reply) << c.command;
  // Only the two accepted commands left a datagram. Numbers 1 and 8 are the ends of the range, and
  // a ^|^ after the number is optional.
  EXPECT_EQ(mlink_, (Sends{{1, "cmd reset_modem"}, {8, "cmd reset_modem"}}));
}

// --- Enabling and disabling the modem ----------------------------------------

// A process of the given name that is not the server's child, once it runs
// under that name (until its exec the child still has the test's name).
test::Process named_process(const test::TempDir& dir, const std::string& name) {
  // Linux takes a process's comm name from the last part of the path it was started by. A link
  // named "mlink" to /bin/sleep therefore shows up in /proc as "mlink".
  fs::create_symlink("/bin/sleep", dir / name);
  test::Process process({dir / name, "30"});
  test::wait_until([&] {
    return test::read_file("/proc/" + std::to_string(process.pid()) + "/comm") == name + "\n";
  });
  return process;
}

// The pid record holds 16 bits of a process id.
bool fits_pid_record(const test::Process& process) { return process.pid() <= 0xFFFF; }

TEST_F(ModemCommandsTest, DisablingSignalsTheTransceiverOfItsPidRecord) {
  test::TempDir dir;
  test::Process transceiver = named_process(dir, "mlink");
  // A larger id would lose its upper bits in the cast below, and the record would then name some
  // other process.
  if (!fits_pid_record(transceiver)) GTEST_SKIP() << "process id above 16 bits";
  server_->modem_enabled = true;
  write_pid_record(static_cast<uint16_t>(transceiver.pid()));
  // The empty reply is the success answer for a disabled modem, matching "checked" for an enabled
  // one; a failure reads "ERROR".
  EXPECT_EQ(run("add-sms cell_modem_status 1 disable^|^"), "");
  EXPECT_FALSE(server_->modem_enabled);
  // This process is not the server's child, so the signal can only have reached it through the pid
  // record. An end by SIGTERM is reported as 128 + 15 = 143.
  EXPECT_EQ(transceiver.wait(10s), std::optional<int>(128 + SIGTERM));
  EXPECT_EQ(cfgd_, (std::vector<std::string>{"set cell_modem_status 1 disable"}));
}

TEST_F(ModemCommandsTest, DisablingLeavesAProgramOfAStaleRecordAlone) {
  test::TempDir dir;
  // Same set-up as a real transceiver except for the name. The record points at a live process
  // called "sleep", as happens when an old pid has been given to another program.
  test::Process other = named_process(dir, "sleep");
  if (!fits_pid_record(other)) GTEST_SKIP() << "process id above 16 bits";
  server_->modem_enabled = true;
  write_pid_record(static_cast<uint16_t>(other.pid()));
  EXPECT_EQ(run("add-sms cell_modem_status 1 disable^|^"), "");
  EXPECT_FALSE(server_->modem_enabled);
  // wait() returns an empty result while the process is still running, so false here means it
  // survived.
  EXPECT_FALSE(other.wait(200ms)) << "not a transceiver: not signalled";
}

TEST_F(ModemCommandsTest, ModemStatusErrors) {
  server_->modem_enabled = true;
  for (const char* fields :
       {"2 enable^|^", "0 disable^|^", "x enable^|^", "1 enable", "1 maybe^|^", "1", ""}) {
    EXPECT_EQ(run(std::string("add-sms cell_modem_status ") + fields), "ERROR") << fields;
  }
  // Input is checked before anything acts: a refused line neither reaches cfgd nor flips
  // modem_enabled. Modem 2 is refused here, unlike in the reset command.
  EXPECT_TRUE(cfgd_.empty());
  EXPECT_TRUE(server_->modem_enabled);

  // The switch is told to cfgd and kept, but the pid file is missing.
  EXPECT_EQ(run("add-sms cell_modem_status 1 disable^|^"), "ERROR");
  // The ERROR comes from a late step, so the switch made before it stays in force.
  EXPECT_FALSE(server_->modem_enabled);
  EXPECT_EQ(cfgd_.size(), 1u);
}

TEST(ModemDevice, OneModemUsesTheFirstSerialLineMoreModemsTheMultiportOnes) {
  EXPECT_EQ(modem_device(1, 1), "/dev/ttyS0");
  EXPECT_EQ(modem_device(1, 4), "/dev/ttyMU1a");
  // With several modems the letter counts from the modem number: 1 gives 'a', 8 gives 'h'.
  EXPECT_EQ(modem_device(8, 8), "/dev/ttyMU1h");
}

class ModemEnableTest : public ModemCommandsTest {
 protected:
  void SetUp() override {
    ModemCommandsTest::SetUp();
    // A transceiver that notes its start and waits to be ended.
    write("/bin/mlink", "#!/bin/sh\necho \"$1\" >> \"$ZEPT_ROOT/var/log/mlink_starts\"\nexec sleep 30\n");
    fs::permissions(host("/bin/mlink"), fs::perms::owner_all);
    // The pid file has to exist, because disabling without one answers ERROR. Its pid of 0 names
    // no process.
    write_pid_record(0);
  }
  std::string starts() { return read("/var/log/mlink_starts"); }
};

TEST_F(ModemEnableTest, EnablingStartsOneTransceiverOnTtyS0) {
  EXPECT_EQ(run("add-sms cell_modem_status 1 enable^|^"), "checked");
  EXPECT_TRUE(server_->modem_enabled);
  ASSERT_TRUE(test::wait_until([&] { return starts() == "/dev/ttyS0\n"; }));
  EXPECT_EQ(run("add-sms cell_modem_status 1 enable^|^"), "checked");
  // Gives a wrongly started second script time to write its line; without the pause the comparison
  // could pass too early.
  usleep(100000);
  EXPECT_EQ(starts(), "/dev/ttyS0\n") << "never a second transceiver";
  // cfgd is told on both calls, even though the second one changes nothing.
  EXPECT_EQ(cfgd_,
            (std::vector<std::string>{"set cell_modem_status 1 enable", "set cell_modem_status 1 enable"}));
}

TEST_F(ModemEnableTest, ADisabledModemIsNotRestartedUntilEnabledAgain) {
  ASSERT_EQ(run("add-sms cell_modem_status 1 enable^|^"), "checked");
  pid_t first = server_->supervisor.child();
  ASSERT_GT(first, 0);
  // Wait for the log line before disabling. A script killed before its echo would leave the log
  // empty and break the comparison further down.
  ASSERT_TRUE(test::wait_until([&] { return !starts().empty(); }));

  // The record has no pid yet: the server's own child is the transceiver.
  EXPECT_EQ(run("add-sms cell_modem_status 1 disable^|^"), "");
  ASSERT_TRUE(test::wait_until([&] {
    // A signalled child counts as running until it has been collected, so the loop reaps on each
    // pass until its end is noticed.
    server_->supervisor.reap_children();
    return !server_->supervisor.running();
  }));
  usleep(50000);  // past the restart spacing
  // This is the call that would bring back an ended transceiver. With the modem disabled it must
  // do nothing, even though the spacing has passed.
  server_->supervisor.restart_check();
  EXPECT_FALSE(server_->supervisor.running());
  EXPECT_EQ(starts(), "/dev/ttyS0\n");

  EXPECT_EQ(run("add-sms cell_modem_status 1 enable^|^"), "checked");
  EXPECT_TRUE(server_->supervisor.running());
  // A new process id and a second log line together show a real new start and not the old child.
  EXPECT_NE(server_->supervisor.child(), first);
  ASSERT_TRUE(test::wait_until([&] { return starts() == "/dev/ttyS0\n/dev/ttyS0\n"; }));
}

TEST_F(ModemEnableTest, EnablingWhileTheLineIsLentStartsNothing) {
  // Dialout 1 marks the line as lent. Enabling still records the wish and answers "checked", but
  // starts no child.
  write_pid_record(0, 1);
  EXPECT_EQ(run("add-sms cell_modem_status 1 enable^|^"), "checked");
  EXPECT_TRUE(server_->modem_enabled) << "the release starts it";
  EXPECT_FALSE(server_->supervisor.running());
}

// --- Push settings -------------------------------------------------------------

TEST_F(ModemCommandsTest, KeyWriterReplacesTheFirstKeyLineOrAppendsOne) {
  // Only the first timeout line changes, so the later timeout=6 stays. "timeouts=4" is a different
  // key although it begins alike, and since it lacks a final line break, one is added before the
  // new line is appended.
  struct Case {
    std::optional<std::string> before;
    std::string after;
  } cases[] = {
      {std::nullopt, "timeout=30\n"},
      {"status=enable\ntimeout=5\nport=80\ntimeout=6\n", "status=enable\ntimeout=30\nport=80\ntimeout=6\n"},
      {"status=enable\ntimeouts=4", "status=enable\ntimeouts=4\ntimeout=30\n"},
      {"", "timeout=30\n"},
  };
  for (const Case& c : cases) {
    // Each case starts without the file, so the first one really tests creating it.
    fs::remove(host(kHttpConf));
    if (c.before) write(kHttpConf, *c.before);
    EXPECT_TRUE(write_server_key(kHttpConf, "timeout", "30"));
    EXPECT_EQ(read(kHttpConf), c.after) << c.before.value_or("(missing)");
  }
  EXPECT_TRUE(files_in("/tmp").empty());
}

TEST_F(ModemCommandsTest, KeyWriterRefusesLineBreaksAndKeepsTheFileMode) {
  write(kHttpConf, "status=enable\n");
  fs::permissions(host(kHttpConf), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Written as it is, this value would put a second line, status=disable, into the file and so
  // change another setting.
  EXPECT_FALSE(write_server_key(kHttpConf, "timeout", "30\nstatus=disable"));
  EXPECT_FALSE(write_server_key(kHttpConf, "timeout", "30\r"));
  EXPECT_EQ(read(kHttpConf), "status=enable\n");
  EXPECT_TRUE(write_server_key(kHttpConf, "timeout", "30"));
  struct stat info {};
  ASSERT_EQ(stat(host(kHttpConf).c_str(), &info), 0);
  // The writer replaces the file with a new one, so the old mode has to be carried over. The mask
  // removes the file type bits, leaving 0640 to compare.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ModemCommandsTest, SettingsAreReplacedWithoutATemporaryFileLeftAnywhere) {
  // The new file is made beside the old one, so a temporary directory on
  // another file system is never in the way.
  write(kHttpConf, "status=enable\n");
  const std::vector<std::string> tmp_before = files_in("/tmp"), var_tmp_before = files_in("/var/tmp");
  EXPECT_TRUE(write_server_key(kHttpConf, "status", "disable"));
  EXPECT_EQ(read(kHttpConf), "status=disable\n");
  EXPECT_TRUE(files_in("/var/config") == std::vector<std::string>{"http_server_conf"});
  EXPECT_EQ(files_in("/tmp"), tmp_before);
  EXPECT_EQ(files_in("/var/tmp"), var_tmp_before);
}

TEST_F(ModemCommandsTest, TimerGoesToThePushClientAndToTheFile) {
  Listener push(endpoints::kPushpostSocket);
  write(kHttpConf, "status=enable\ntimeout=60\n");
  EXPECT_EQ(run("set-sms-http set-sms-timer 45 "), "SUCCESS");
  // The push client's datagram has two blanks before the value, ends in ^|^ and counts its
  // terminating zero byte as part of the message.
  EXPECT_EQ(push.received(), (std::vector<std::string>{std::string("set-sms-timer  45^|^") + '\0'}));
  EXPECT_EQ(read(kHttpConf), "status=enable\ntimeout=45\n");

  // The blank after the value is required: "45" alone is refused. So are an empty value and one
  // with a line break in it.
  for (const char* fields : {"45", " ", "4\n5 "}) {
    EXPECT_EQ(run(std::string("set-sms-http set-sms-timer ") + fields), "ERROR") << fields;
  }
  EXPECT_TRUE(push.received().empty());
  EXPECT_EQ(read(kHttpConf), "status=enable\ntimeout=45\n");

  // Without the socket's path the datagram cannot be delivered. The setting must still reach the
  // file, and the command still succeeds.
  fs::remove(host(endpoints::kPushpostSocket));
  EXPECT_EQ(run("set-sms-http set-sms-timer 30 "), "SUCCESS") << "pushpost need not run";
  EXPECT_EQ(read(kHttpConf), "status=enable\ntimeout=30\n");
}

TEST_F(ModemCommandsTest, StatusSwitchActsOnlyOnAChange) {
  struct Case {
    // A change sends the inbox the pair 4 and the new state (1 for on, 0 for off) and stops or
    // starts the push client. The last case has no status line before: the value is written, but
    // this does not count as a change.
    std::optional<std::string> old_status;
    std::string new_status;
    std::vector<std::string> inbox;
    std::vector<std::string> events;
  } cases[] = {
      {"enable", "disable", {encode_int_pair(4, 0)}, {"stop"}},
      {"disable", "enable", {encode_int_pair(4, 1)}, {"start"}},
      {"enable", "enable", {}, {}},
      {"disable", "disable", {}, {}},
      {std::nullopt, "enable", {}, {}},
  };
  Listener inbox(endpoints::kInboxAddSocket);
  for (const Case& c : cases) {
    std::string label = c.old_status.value_or("(none)") + " -> " + c.new_status;
    write(kHttpConf, "protocol=http\n" + (c.old_status ? "status=" + *c.old_status + "\n" : std::string()));
    // The events pile up in the fixture, so they are cleared per case; the inbox is emptied by
    // received() itself.
    push_events_.clear();
    EXPECT_EQ(run("set-sms-http set-sms-status " + c.new_status + " "), "SUCCESS") << label;
    EXPECT_EQ(read(kHttpConf), "protocol=http\nstatus=" + c.new_status + "\n") << label;
    EXPECT_EQ(inbox.received(), c.inbox) << label;
    EXPECT_EQ(push_events_, c.events) << label;
  }

  write(kHttpConf, "status=enable\n");
  // As with the timer, "enable" without the blank after it is refused.
  for (const char* fields : {"maybe ", "enable", " "}) {
    EXPECT_EQ(run(std::string("set-sms-http set-sms-status ") + fields), "ERROR") << fields;
  }
  EXPECT_EQ(read(kHttpConf), "status=enable\n");
  EXPECT_TRUE(inbox.received().empty());
}

TEST_F(ModemCommandsTest, StartingThePushClientRunsItFromTheUnitRoot) {
  write("/bin/pushpost", "#!/bin/sh\necho started > \"$ZEPT_ROOT/var/log/pushpost_started\"\necho noise\n");
  fs::permissions(host("/bin/pushpost"), fs::perms::owner_all);
  // Takes a new push control, because the fixture's own copy has start_push_client replaced by a
  // recorder. The start does not wait for the program, hence the polling for its file.
  unit_push_control().start_push_client();
  EXPECT_TRUE(test::wait_until([&] { return read("/var/log/pushpost_started") == "started\n"; }));
}

}  // namespace
}  // namespace zept::msgcore
