// End to end: SMS that the network delivers to the simulated modem travel
// through mlink into msgcore's message processor. An action trigger from an
// authorised number changes the address book (and from another number does
// not); a broadcast trigger makes the modem send the trigger's message to
// the SMS sender first and then to every member of its groups once.
#include <gtest/gtest.h>

#include <vector>

#include "wire/mlink_pid_record.h"
#include "test_support.h"
#include "trigger_records.h"

using namespace std::chrono_literals;
using zept::test::path_exists;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;
namespace tr = zept::msgcore::trigger_records;

namespace {

// Handed to both the simulator and msgcore, so the two processes run with the same scale.
constexpr double kScale = 0.02;

struct Submitted {
  std::string number;
  std::string text;
};

class TriggersEndToEnd : public ::testing::Test {
 protected:
  // The trigger tables are written before msgcore starts, and the simulator's control socket must
  // exist before msgcore is launched. The address book can only be filled through the running
  // msgcore, so it comes last.
  void SetUp() override {
    write_file(root / std::string(tr::kAuthorisedList), tr::frame_field_records({{"Boss", "+4917000001"}}));
    write_file(root / std::string(tr::kBroadcastTable),
               tr::frame_field_records({{"enc=0", "3", "MEET", "Meeting at 5", "team]|[night]|[", "NO", ""}}));
    simulator = zept::test::start_modemsim(root, kScale);
    ASSERT_TRUE(path_exists(root / "/var/run/modemsim.ctl"));
    msgcore = zept::test::Process({root / "/bin/msgcore"}, root.env(kScale), root / "/var/log/msgcore");
    // A record that can be read but still holds pid 0 does not count as ready.
    ASSERT_TRUE(wait_until([&] {
      zept::MlinkPidRecord record;
      return zept::read_mlink_pid_record(root / "/var/run/mlink_pid_file", 0, record) && record.pid != 0;
    }, 30s));
    // A pid does not show that the modem is being spoken to, so the simulator's log must also
    // contain a command that it received.
    ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/log/modemsim.log").find("AT+CSQ") != std::string::npos; },
                           30s));
    // Bob is in both groups on purpose: team and night have four entries but three distinct
    // numbers, which is what makes the "once" in the broadcast test meaningful.
    for (const char* command : {"add-sms phone_book Ann^|^222^|^^|^", "add-sms phone_book Bob^|^333^|^^|^",
                                "add-sms phone_book Cid^|^444^|^^|^",
                                "add-sms groups team^|^Ann^|^222^|^Bob^|^333^|^",
                                "add-sms groups night^|^Bob^|^333^|^Cid^|^444^|^"})
      ASSERT_TRUE(gui(command)) << command;
  }
  // msgcore goes first, so the simulated modem is still there while it shuts down.
  void TearDown() override {
    msgcore.signal(SIGTERM);
    msgcore.wait(5s);
    simulator.signal(SIGTERM);
    simulator.wait(5s);
  }

  std::optional<std::string> gui(const std::string& command) { return zept::test::gui_command(command, 10); }
  std::string control(const std::string& command) {
    return zept::test::modemsim_control(root / "/var/run/modemsim.ctl", command);
  }
  // A failed ASSERT here leaves this helper but not the calling test, which then goes on to its
  // own wait.
  void inject(const std::string& sender, const std::string& text) {
    ASSERT_NE(control("inject " + sender + " route=cmt -- " + text).find("OK"), std::string::npos);
  }
  // The messages the modem was given, in order, without the loop-back message.
  std::vector<Submitted> submitted() {
    std::vector<Submitted> out;
    std::string reply = control("submitted");
    for (size_t start = 0; start < reply.size();) {
      size_t end = reply.find('\n', start);
      std::string line = reply.substr(start, end - start);
      start = end == std::string::npos ? reply.size() : end + 1;
      size_t number = line.find(" number=");
      size_t text = line.find(" text=");
      if (!line.starts_with("message ") || number == std::string::npos || text == std::string::npos) continue;
      // In "message 1 number=222 text=Hi", " number=" is found at 9, so the number runs from 17 to
      // the space at 20; the text starts 6 past that space and keeps its own spaces up to the line
      // end.
      Submitted s{line.substr(number + 8, line.find(' ', number + 8) - number - 8), line.substr(text + 6)};
      if (s.text != "TIMESETTINGS_LOOP_BACK_MSG") out.push_back(s);
    }
    return out;
  }
  // Only this exact path counts as found; another reply, or none, means no such contact.
  bool has_contact(const std::string& number) {
    std::optional<std::string> reply = gui("get-sms phone_number " + number + "^|^");
    return reply && *reply == "/var/run/RESPONSE_FILE";
  }
  std::string diagnostics() { return zept::test::modemsim_log_tail(root); }

  zept::test::UnitRoot root;
  zept::test::Process simulator;
  zept::test::Process msgcore;
};

TEST_F(TriggersEndToEnd, ABroadcastTriggerReachesTheSenderFirstThenEveryMemberOnce) {
  inject("+4917000002", "meet");
  ASSERT_TRUE(wait_until([&] { return submitted().size() >= 4; }, 60s)) << diagnostics();
  // Expected to time out: a fifth message within two seconds would be a duplicate.
  EXPECT_FALSE(wait_until([&] { return submitted().size() > 4; }, 2s));
  std::vector<Submitted> sent = submitted();
  ASSERT_EQ(sent.size(), 4u);
  std::vector<std::string> numbers;
  for (const Submitted& s : sent) {
    numbers.push_back(s.number);
    EXPECT_EQ(s.text, "Meeting at 5");
  }
  EXPECT_EQ(numbers, (std::vector<std::string>{"+4917000002", "222", "333", "444"}));
  // The length is passed because the bytes begin with NUL; without it the expected string would be
  // empty.
  EXPECT_EQ(read_file(root / "/var/run/trig_stat"), std::string("\0\0\0\1\0\0\0\0", 8));
}

TEST_F(TriggersEndToEnd, AnActionTriggerFromAnAuthorisedNumberChangesTheAddressBook) {
  // The unauthorised number goes first, so that its SMS has had its turn by the time 555 appears
  // and the missing 666 means a refusal.
  inject("+4917000003", "ADDENTRY:Eve;666");
  inject("+4917000001", "addentry:Carl;555");
  ASSERT_TRUE(wait_until([&] { return has_contact("555"); }, 60s)) << diagnostics();
  EXPECT_FALSE(has_contact("666"));
  inject("+4917000001", "DELGROUP;night");
  ASSERT_TRUE(wait_until([&] { return gui("get-sms total-entries groups^|^") == "1"; }, 60s));
  // Unlike a broadcast, an action trigger sends nothing back, not even to its sender.
  EXPECT_TRUE(submitted().empty());
}

}  // namespace
