// pagefill rendering real pages of every group from a running unit: the
// address book, groups, triggers, inbox, outbox, a settings value and a
// status view, with a contact named <script>alert(1)</script> and a message
// text full of quotes that must come out escaped wherever they show.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "test_support.h"
#include "wire/mlink_pid_record.h"

using namespace std::chrono_literals;
using zept::test::read_file;
using zept::test::wait_until;
using zept::test::write_file;

namespace {

// Renders small templates with pagefill against one running unit and searches the output for
// seeded data and for unescaped text. The suite starts the simulated modem and four daemons once,
// waits until the transceiver and the address book respond, then fills the unit through GUI
// commands, an injected message and zept-send. The tests share that unit through a static pointer,
// and the counts and names they expect depend on this seeding.
constexpr double kScale = 0.02;
const std::string kHostileName = "<script>alert(1)</script>";
// Holds both kinds of quote, an ampersand and angle brackets, so one text covers every character
// the inbox test expects to see as an entity.
const std::string kQuotedText = "He said \"hi\" & 'bye' <b>";

class PagefillPages : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unit = new Unit();
    unit->start();
  }
  static void TearDownTestSuite() {
    delete unit;
    unit = nullptr;
  }

  struct Unit {
    zept::test::UnitRoot root;
    // Declared after root, so the process objects are destroyed before the sandbox they run in.
    std::vector<zept::test::Process> daemons;

    void start() {
      daemons.push_back(zept::test::start_modemsim(root, kScale));
      for (const char* program : {"txvault", "rxvault", "cfgd", "msgcore"}) {
        daemons.emplace_back(std::vector<std::string>{root / (std::string("/bin/") + program)}, root.env(kScale),
                             root / (std::string("/var/log/") + program));
      }
      // A zero pid in the record means no transceiver is running yet, so a readable record alone
      // is not enough.
      ASSERT_TRUE(wait_until([&] {
        zept::MlinkPidRecord record;
        return zept::read_mlink_pid_record(root / "/var/run/mlink_pid_file", 0, record) && record.pid != 0;
      }, 30s));
      // The transceiver has initialised the modem once it asks for the signal.
      ASSERT_TRUE(wait_until([&] { return read_file(root / "/var/log/modemsim.log").find("AT+CSQ") != std::string::npos; },
                             60s));
      ASSERT_TRUE(wait_until([&] { return gui("get-sms total-entries phone_book^|^").has_value(); }, 30s));
      // 25 contacts, the hostile one among them; two groups; three triggers.
      ASSERT_EQ(gui("add-sms phone_book " + kHostileName + "^|^+447700900000^|^evil^|^"), "SUCCESS");
      // Contact01 to Contact24 join the hostile contact to make 25. The extra zero keeps the
      // numbers equally long: 7 gives +447700900007 and 12 gives +447700900012.
      for (int i = 1; i < 25; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Contact%02d", i);
        ASSERT_EQ(gui(std::string("add-sms phone_book ") + name + "^|^+4477009000" + (i < 10 ? "0" : "") +
                      std::to_string(i) + "^|^^|^"),
                  "SUCCESS");
      }
      // These check that a reply came, not what it says. The hostile name is made a member of team
      // so that GroupPages has something to find escaped.
      ASSERT_TRUE(gui("add-sms groups team^|^Contact01^|^+447700900001^|^" + kHostileName + "^|^+447700900000^|^"));
      ASSERT_TRUE(gui("add-sms groups night^|^Contact02^|^+447700900002^|^"));
      for (const char* word : {"MEET", "PARTY", "LUNCH"}) {
        ASSERT_TRUE(gui(std::string("add-sms trigger sms enc=0^|^2^|^") + word + "^|^" + kQuotedText +
                        "^|^team]|[^|^NO^|^^|^"));
      }
      // One message received, one sent.
      ASSERT_NE(zept::test::modemsim_control(root / "/var/run/modemsim.ctl",
                                             "inject +447700900099 route=cmt -- " + kQuotedText)
                    .find("OK"),
                std::string::npos);
      zept::test::RunResult sent = zept::test::run(
          {zept::test::bin_dir() + "/zept-send", "--to", "+447700900005", "--text", kQuotedText}, root.env(kScale));
      ASSERT_EQ(sent.status, 0) << sent.err;
      // The page's session and user.
      write_file(root / "/var/run/user_id", "id=3001\n");
      write_file(root / "/var/run/tmp_ses_file", "RADDR=127.0.0.1\nusername=admin\n");
    }
    std::optional<std::string> gui(const std::string& command) { return zept::test::gui_command(command, 10); }
    // All daemons are signalled before the first wait, so they shut down side by side instead of
    // one after another.
    ~Unit() {
      for (auto& daemon : daemons) daemon.signal(SIGTERM);
      for (auto& daemon : daemons) daemon.wait(5s);
    }
  };

  // Renders a template holding `body` as the web server runs pagefill.
  static std::string render(const std::string& page, const std::string& body,
                            const std::vector<std::string>& arguments = {}) {
    write_file(unit->root / ("/var/xscale/" + page), body);
    std::vector<std::string> argv = {unit->root / "/bin/pagefill", "/var/xscale/" + page};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // pagefill at the unit's own pace: its reply waits are not what is tested.
    zept::test::RunResult result = zept::test::run(argv, unit->root.env(1));
    // A fatal ASSERT cannot be used in a function that returns a value, so a bad status is
    // recorded and the output still goes back to the caller.
    EXPECT_EQ(result.status, 0);
    return result.out;
  }

  static void expect_escaped(const std::string& page, const std::string& what) {
    // These searches also succeed on an empty page, so each caller first checks that expected data
    // is present.
    EXPECT_EQ(page.find("<script>alert(1)"), std::string::npos) << what << ":\n" << page;
    EXPECT_EQ(page.find("\"hi\""), std::string::npos) << what << ":\n" << page;
    EXPECT_EQ(page.find("<b>"), std::string::npos) << what << ":\n" << page;
  }

  static Unit* unit;
};

PagefillPages::Unit* PagefillPages::unit = nullptr;

TEST_F(PagefillPages, AddressBookPageWithPaging) {
  // Entry 21 of 25 opens the third page at ten a page, and the expected no_elements is one more
  // than the number of contacts.
  std::string page = render("smsPhone.html", "<table>~webscript phone_book~</table>\n", {"[null]", "21", "5"});
  EXPECT_NE(page.find("Page 3 of 3"), std::string::npos) << page;
  EXPECT_NE(page.find("name=\"no_elements\" value=\"26\""), std::string::npos) << page;
  // The hostile contact was added first and "<" also sorts before "C", so it falls on the first
  // page by either order.
  std::string first = render("smsPhone.html", "<table>~webscript phone_book~</table>\n", {"[null]", "1", "5"});
  EXPECT_NE(first.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << first;
  expect_escaped(first, "address book");
}

TEST_F(PagefillPages, GroupPages) {
  std::string list = render("smsGroups.html", "~webscript group_list~\n", {"0", "1"});
  EXPECT_NE(list.find("team"), std::string::npos) << list;
  EXPECT_NE(list.find("night"), std::string::npos) << list;
  std::string members = render("smsEditgrp.html", "~webscript group~\n", {"team", "1"});
  EXPECT_NE(members.find("Contact01"), std::string::npos) << members;
  expect_escaped(members, "group members");
}

TEST_F(PagefillPages, TriggerList) {
  std::string page = render("trigSms.html", "~webscript sms_trigger_list~\n", {"1"});
  for (const char* word : {"MEET", "PARTY", "LUNCH"}) EXPECT_NE(page.find(word), std::string::npos) << page;
  expect_escaped(page, "triggers");
}

TEST_F(PagefillPages, InboxAndOutbox) {
  std::string inbox;
  // Seeding does not wait for the injected message to be stored, so the page is rendered again
  // until the sender's number shows. The last rendering stays in inbox for the checks below.
  ASSERT_TRUE(wait_until([&] {
    inbox = render("smsInbox.html", "~webscript get_sms_inbox~\n", {"1", "1"});
    return inbox.find("+447700900099") != std::string::npos;
  }, 30s)) << inbox;
  expect_escaped(inbox, "inbox");
  // Matching the whole text shows it was escaped exactly once; a second pass would escape the
  // ampersand of each entity again.
  EXPECT_NE(inbox.find("He said &quot;hi&quot; &amp; &#039;bye&#039; &lt;b&gt;"), std::string::npos) << inbox;
  std::string outbox;
  ASSERT_TRUE(wait_until([&] {
    outbox = render("smsSent.html", "~webscript get_sms_outbox~\n", {"1"});
    return outbox.find("+447700900005") != std::string::npos;
  }, 30s)) << outbox;
  expect_escaped(outbox, "outbox");
}

TEST_F(PagefillPages, SettingsValueAndStatusView) {
  // The literal brackets make an empty value visible: it comes out as [].
  std::string page = render("adminTime.html", "[~get sntp status~] ~webscript interfacelist~ ~webscript modelno~\n");
  EXPECT_NE(page.find("[]"), std::string::npos) << page;  // the client is off in the factory settings
  EXPECT_NE(page.find("LAN"), std::string::npos) << page;
  std::string log = render("statsHttpsent.html", "~webscript logs httpsentlog~\n");
  EXPECT_EQ(log.find("Unable"), std::string::npos) << log;
}

}  // namespace
