// cfgd's SMS and modem settings commands, sent as the pages and msgcore
// send them: the modems' settings files, the character-set modes, the
// self-recorded lines of buildrun, the store requests and counters.
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "big_endian.h"
#include "cfgd_sms_test_root.h"
#include "datagram.h"
#include "wire/endpoints.h"
#include "wire/inbox_page_request.h"
#include "wire/outbox_request.h"

namespace zept::cfgd::test {
namespace {

using namespace std::chrono_literals;

// File numbers start at 0 and modem numbers at 1: modem 1 uses mdm0, modem 3 mdm2.
const std::string kModem1 = "/var/config/mdm0_initstrings";
const std::string kApiConf = "/var/config/api.conf";
const std::string kBuildrun = "/var/config/buildrun";

class CfgdSms : public CfgdHandlerTest {};

TEST_F(CfgdSms, InitStringsGoToTheModemsOwnFile) {
  EXPECT_EQ(command("set modem initstrings 3 ATZ NULL ATE0 AT+CMEE=1 AT&K3"), "SUCCESS");
  std::string modem3 = read_unit("/var/config/mdm2_initstrings");
  // NULL becomes an empty string in the file, and a value may contain "=" itself, since the key
  // ends at the first one.
  EXPECT_EQ(modem3, "initstring1=ATZ\ninitstring2=\ninitstring3=ATE0\ninitstring4=AT+CMEE=1\ninitstring5=AT&K3\n");
  // Buildrun keeps the word NULL. Dropping it would leave eight words, a form that is refused when
  // the line is run again.
  EXPECT_EQ(read_unit(kBuildrun), "set modem initstrings 3 ATZ NULL ATE0 AT+CMEE=1 AT&K3\n");

  // Modem 1's file keeps what the transceiver reads besides the init strings.
  EXPECT_EQ(command("set modem initstrings 1 A B C D E"), "SUCCESS");
  // These other keys were in the file before, so the command has to change its five strings in
  // place and not write the file anew.
  EXPECT_EQ(key(kModem1, "initstring5"), "E");
  EXPECT_EQ(key(kModem1, "fast_pacing"), "disable");
  EXPECT_EQ(key(kModem1, "signal_strength_cmd"), "AT+CSQ");
}

TEST_F(CfgdSms, InitStringRefusals) {
  // Several of the refused commands name modem 1, so its file is compared whole to catch even a
  // partial write.
  std::string before = read_unit(kModem1);
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"set modem initstrings 1 A B C D", "ERROR"},        // 8 words
      {"set modem initstrings 1 A B C D E F", "ERROR"},    // 10 words
      {"set modem initstrings 0 A B C D E", "ERROR"},
      {"set modem initstrings 9 A B C D E", "ERROR"},
      {"set modem initstrings one A B C D E", "ERROR"},
      {"get modem initstrings 1 A B C D E", "SUCCESS"},    // not a change
  };
  for (const Case& c : cases) EXPECT_EQ(command(c.command), c.reply) << c.command;
  EXPECT_EQ(read_unit(kModem1), before);
  // Modem 9 would map to mdm8, so a missing range check would show up as this new file.
  EXPECT_FALSE(unit_exists("/var/config/mdm8_initstrings"));
  // The "get" form answers SUCCESS, yet it must not be recorded as a change.
  EXPECT_EQ(read_unit(kBuildrun), "");
}

TEST_F(CfgdSms, SignalCommandAndSimNumberOfAModem) {
  // The rows share modem 2's file and run in order. After NULL has emptied sim_number, the refused
  // rows expect it still empty, so a value stored in spite of the error would be noticed.
  struct Case {
    const char* command;
    const char* reply;
    const char* key;
    const char* value;  // in modem 2's file afterwards
  } cases[] = {
      {"set modem signal_strength_cmd 2 AT+CSQ", "SUCCESS", "signal_strength_cmd", "AT+CSQ"},
      {"set modem sim_number 2 +447700900123", "SUCCESS", "sim_number", "+447700900123"},
      {"set modem sim_number 2 NULL", "SUCCESS", "sim_number", ""},
      {"set modem status 2 disable", "SUCCESS", "status", "<missing>"},  // not a key of this form
      {"set modem sim_number 9 123", "ERROR", "sim_number", ""},
      {"set modem sim_number 2", "ERROR", "sim_number", ""},
      {"set modem sim_number 2 1 2", "ERROR", "sim_number", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command(c.command), c.reply) << c.command;
    // For the status row the reply is SUCCESS although nothing is stored, so the reply alone would
    // hide that this form has no such key.
    EXPECT_EQ(key("/var/config/mdm1_initstrings", c.key), c.value) << c.command;
  }
}

// msgcore sends these two itself (its "add-sms modem" and
// "add-sms cell_modem_status" commands); the handler answers in lower case,
// which the server does not record, so it records its own line.
TEST_F(CfgdSms, ModemCommandsRecordThemselves) {
  // A line is identified by its command and modem number. A new value for modem 1 replaces the old
  // line at the same position, while the same command for modem 2 adds a line. Refused steps
  // repeat the previous text unchanged.
  struct Step {
    const char* command;
    const char* reply;
    const char* buildrun_after;
  } steps[] = {
      {"set signal_strength_cmd 1 AT+CSQ", "success", "set signal_strength_cmd 1 AT+CSQ\n"},
      {"set cell_modem_status 1 disable", "success",
       "set signal_strength_cmd 1 AT+CSQ\nset cell_modem_status 1 disable\n"},
      {"set signal_strength_cmd 1 AT+CSQ=1", "success",
       "set signal_strength_cmd 1 AT+CSQ=1\nset cell_modem_status 1 disable\n"},
      {"set cell_modem_status 1 enable", "success",
       "set signal_strength_cmd 1 AT+CSQ=1\nset cell_modem_status 1 enable\n"},
      {"set signal_strength_cmd 9 AT+CSQ", "error",
       "set signal_strength_cmd 1 AT+CSQ=1\nset cell_modem_status 1 enable\n"},
      {"set cell_modem_status 0 enable", "error",
       "set signal_strength_cmd 1 AT+CSQ=1\nset cell_modem_status 1 enable\n"},
      {"set cell_modem_status 1", "error",
       "set signal_strength_cmd 1 AT+CSQ=1\nset cell_modem_status 1 enable\n"},
      {"set signal_strength_cmd 2 NULL", "success",
       "set signal_strength_cmd 1 AT+CSQ=1\nset cell_modem_status 1 enable\nset signal_strength_cmd 2 NULL\n"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(command(step.command), step.reply) << step.command;
    EXPECT_EQ(read_unit(kBuildrun), step.buildrun_after) << step.command;
  }
  // The files hold the last accepted values, and NULL for modem 2 is stored as an empty string
  // even though buildrun keeps the word.
  EXPECT_EQ(key(kModem1, "signal_strength_cmd"), "AT+CSQ=1");
  EXPECT_EQ(key(kModem1, "status"), "enable");
  EXPECT_EQ(key("/var/config/mdm1_initstrings", "signal_strength_cmd"), "");
}

// The two switches come from api.conf and the two strings from modem 1's file; a mode change has
// to keep both files in step.
struct CharsetState {
  const char* ext_status;
  const char* unicode_status;
  const char* initstringx;
  const char* initstringy;
};

// One step of the character-set settings: the reply, the switches and
// modem 1's strings afterwards, and whether its transceiver was reset.
struct CharsetStep {
  const char* command;
  const char* reply;
  CharsetState after;
  bool reset;
};

TEST_F(CfgdSms, CharacterSetModesExcludeEachOther) {
  // Each step starts from the state the one before it left. A mode can be turned on only while the
  // other is off, and turning the active one off brings back the plain pair, "AT+CSMP=1,167,0,0"
  // with PCCP437. A refusal repeats the previous state and expects no reset.
  const CharsetStep steps[] = {
      {"set sms-settings ext-ascii status enable", "SUCCESS",
       {"enable", "disable", "AT+CSMP=1,167,0,4", "AT+CSCS=\"GSM\""}, true},
      {"set sms-settings unicode status enable",
       "ERROR:Disable Extended ASCII to enable Unicode (Both cannot be enabled).",
       {"enable", "disable", "AT+CSMP=1,167,0,4", "AT+CSCS=\"GSM\""}, false},
      {"set sms-settings ext-ascii status disable", "SUCCESS",
       {"disable", "disable", "AT+CSMP=1,167,0,0", "AT+CSCS=\"PCCP437\""}, true},
      {"set sms-settings unicode status enable", "SUCCESS",
       {"disable", "enable", "AT+CSMP=1,167,0,8", "AT+CSCS=\"HEX\""}, true},
      {"set sms-settings ext-ascii status enable",
       "ERROR:Disable Unicode to enable Extended ASCII (Both cannot be enabled).",
       {"disable", "enable", "AT+CSMP=1,167,0,8", "AT+CSCS=\"HEX\""}, false},
      // Switching the mode that is off off again (a page saving both, a
      // replayed buildrun) leaves the modem in the mode that is on.
      {"set sms-settings ext-ascii status disable", "SUCCESS",
       {"disable", "enable", "AT+CSMP=1,167,0,8", "AT+CSCS=\"HEX\""}, true},
      {"set sms-settings unicode status disable", "SUCCESS",
       {"disable", "disable", "AT+CSMP=1,167,0,0", "AT+CSCS=\"PCCP437\""}, true},
  };
  for (const CharsetStep& step : steps) {
    // Clearing the list makes the check below cover this step's resets alone.
    resets_.clear();
    std::string api_before = read_unit(kApiConf);
    EXPECT_EQ(command(step.command), step.reply) << step.command;
    EXPECT_EQ(key(kApiConf, "extendedAscii-status"), step.after.ext_status) << step.command;
    EXPECT_EQ(key(kApiConf, "unicode-status"), step.after.unicode_status) << step.command;
    EXPECT_EQ(key(kModem1, "initstringx"), step.after.initstringx) << step.command;
    EXPECT_EQ(key(kModem1, "initstringy"), step.after.initstringy) << step.command;
    // An accepted step resets modem 1 once, even the one that switches off a mode already off; a
    // refused step resets nothing.
    EXPECT_EQ(reset_modems(), step.reset ? std::vector<int>{1} : std::vector<int>{}) << step.command;
    // Replies starting with 'E' are the refusals. For them the whole of api.conf is compared,
    // which also covers keys not listed in the step.
    if (step.reply[0] == 'E') {
      EXPECT_EQ(read_unit(kApiConf), api_before) << step.command;
    }
  }
  EXPECT_EQ(key(kModem1, "fast_pacing"), "disable");
  // Refusals are not recorded; each mode's status has one line.
  EXPECT_EQ(read_unit(kBuildrun),
            "set sms-settings ext-ascii status disable\nset sms-settings unicode status disable\n");
}

TEST_F(CfgdSms, FactoryDefaultModesExcludeEachOther) {
  struct Step {
    const char* command;
    const char* reply;
    const char* ext_default;
    const char* unicode_default;
  } steps[] = {
      {"set sms-settings unicode asdefault enable", "SUCCESS", "disable", "enable"},
      {"set sms-settings ext-ascii asdefault enable",
       "ERROR:Disable Unicode Configuration as a Factory Default (Both cannot be enabled).", "disable", "enable"},
      {"set sms-settings unicode asdefault disable", "SUCCESS", "disable", "disable"},
      {"set sms-settings ext-ascii asdefault enable", "SUCCESS", "enable", "disable"},
      {"set sms-settings unicode asdefault enable",
       "ERROR:Disable Extended ASCII Configuration as a Factory Default (Both cannot be enabled).", "enable",
       "disable"},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(command(step.command), step.reply) << step.command;
    EXPECT_EQ(key(kApiConf, "extascii-asdefault"), step.ext_default) << step.command;
    EXPECT_EQ(key(kApiConf, "unicode-asdefault"), step.unicode_default) << step.command;
  }
  // The default is what the factory reset restores; the modem is not touched now.
  EXPECT_TRUE(resets_.empty());
  EXPECT_EQ(key(kModem1, "initstringx"), "");
}

TEST_F(CfgdSms, CharacterSetQueries) {
  // "off" is not a value the commands write. It checks that anything but "enable" reads as not
  // enabled.
  write_unit(kApiConf, "extendedAscii-status=enable\nunicode-status=off\n");
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"get sms-settings ext-ascii status", "checked"},
      {"get sms-settings unicode status", ""},
      {"get sms-settings unicode asdefault", ""},  // missing: written as disabled
      {"set sms-settings ext-ascii status", "ERROR"},
      {"edit sms-settings ext-ascii status enable", "ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(command(c.command), c.reply) << c.command;
  // A query writes "disable" for a key that is missing, but leaves a value that is present as it
  // is, here "off". The third key was not asked for and stays missing.
  EXPECT_EQ(key(kApiConf, "unicode-asdefault"), "disable");
  EXPECT_EQ(key(kApiConf, "unicode-status"), "off");
  EXPECT_EQ(key(kApiConf, "extascii-asdefault"), "<missing>");
}

TEST_F(CfgdSms, SpannedPartsZeroToEight) {
  // The values lie just outside the range on both sides, or are a word, a fraction or nothing.
  // This command answers in lower case, "success" and "error".
  for (const char* refused : {"set spanned-sms 9", "set spanned-sms -1", "set spanned-sms two",
                              "set spanned-sms 3.5", "set spanned-sms"}) {
    EXPECT_EQ(command(refused), "error") << refused;
  }
  // The root starts with 3, so finding 3 shows that none of the refused values was stored.
  EXPECT_EQ(key(kApiConf, "spanned-sms"), "3");
  EXPECT_EQ(read_unit(kBuildrun), "");
  // Both ends of the range, 0 and 8, are included. Buildrun is compared whole each time, so a line
  // left from the previous count would fail the test.
  for (int count = 0; count <= 8; ++count) {
    std::string value = std::to_string(count);
    EXPECT_EQ(command("set spanned-sms " + value), "success") << count;
    EXPECT_EQ(command("get spanned-sms"), value);
    EXPECT_EQ(read_unit(kBuildrun), "set spanned-sms " + value + "\n");
  }
  // With no key in the file the query is an error; it does not fall back to 3 or to 0.
  write_unit(kApiConf, "");
  EXPECT_EQ(command("get spanned-sms"), "error");
}

TEST_F(CfgdSms, FlowControl) {
  // The rows run in order: the refused xon-xoff leaves dialout1 at "none", as the next query
  // shows. dialout2 was not set before, so asking for it is an error.
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"set flow-control dialout0 rts-cts", "SUCCESS"},
      {"get flow-control dialout0", "rts-cts"},
      {"set flow-control dialout1 none", "SUCCESS"},
      {"set flow-control dialout1 xon-xoff", "ERROR: Possible values are <rts-cts/none>"},
      {"get flow-control dialout1", "none"},
      {"get flow-control dialout2", "ERROR"},
      {"set flow-control dialout0", "ERROR"},
      // The key is a line of its own: "a=b" would make it another key.
      {"set flow-control a=b none", "ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(command(c.command), c.reply) << c.command;
  EXPECT_EQ(read_unit("/var/config/modem_conf"), "dialout0=rts-cts\ndialout1=none\n");
  EXPECT_EQ(read_unit(kBuildrun), "set flow-control dialout0 rts-cts\nset flow-control dialout1 none\n");
}

TEST_F(CfgdSms, OneKeyAndWholeFileSettings) {
  // The table covers two kinds of storage: settings kept under a key, and settings that are the
  // whole content of a file. The timeout query answers 0 before any timeout has been set here.
  struct Case {
    const char* command;
    const char* reply;
  } cases[] = {
      {"set mung_incoming_plus 32", "SUCCESS"},
      {"set mung_outgoing_plus 43", "SUCCESS"},
      {"get mung_incoming_plus", "32"},
      {"get mung_outgoing_plus", "43"},
      {"set mung_outgoing_plus 43 1", "ERROR"},
      {"get mung_outgoing_plus x", "ERROR"},
      {"get reregister_timeout", "0"},
      {"set dateformat format mm/dd/yyyy", "SUCCESS"},
      {"get dateformat format", "mm/dd/yyyy"},
      {"set dateformat format a b", "ERROR"},
      {"get dateformat", "ERROR"},
      {"set modem-log modemval 0123456789abcdefghijKL", "SUCCESS"},
      {"get modem-log modemval", "0123456789abcdefghi"},  // the pages read 19 characters
      {"get modem-log modemval extra", "ERROR"},
  };
  for (const Case& c : cases) EXPECT_EQ(command(c.command), c.reply) << c.command;
  // The keys in the file are longer than the command's words: mung_incoming_plus is kept as
  // mung_incoming_sms_plus.
  EXPECT_EQ(read_unit("/var/config/mung.conf"), "mung_incoming_sms_plus=32\nmung_outgoing_sms_plus=43\n");
  // A whole-file setting is written without a newline at its end.
  EXPECT_EQ(read_unit("/var/config/date_format"), "mm/dd/yyyy");
  // All 22 characters are in the file although the query returned 19, so the cut happens on
  // reading, not on writing.
  EXPECT_EQ(read_unit("/var/run/modem_log"), "0123456789abcdefghijKL");
}

TEST_F(CfgdSms, ReregistrationTimer) {
  // Each call counts the logged lines again, so the same function serves for polling and for the
  // final check. A true comparison adds 1.
  auto starts = [] {
    int count = 0;
    for (const std::string& line : tool_calls()) count += line.starts_with("/sbin/auto_reregister");
    return count;
  };
  // 0 is stored like other values but starts no tool.
  EXPECT_EQ(command("set reregister_timeout 0"), "SUCCESS");
  EXPECT_EQ(key("/var/config/reregister.conf", "reregister_timeout"), "0");
  EXPECT_EQ(command("set reregister_timeout 15"), "SUCCESS");
  EXPECT_EQ(key("/var/config/reregister.conf", "reregister_timeout"), "15");
  // The tool starts in the background: one start, for 15, none for 0.
  EXPECT_TRUE(zept::test::wait_until([&] { return starts() >= 1; }));
  EXPECT_FALSE(zept::test::wait_until([&] { return starts() > 1; }, 300ms));
  // The line for 0 has been replaced by the one for 15.
  EXPECT_EQ(read_unit(kBuildrun), "set reregister_timeout 15\n");

  // A timer the file does not hold is neither reported as set nor recorded.
  // (The key writer makes its new file in the unit's /tmp.)
  std::filesystem::remove_all(host("/tmp"));
  EXPECT_EQ(command("set reregister_timeout 30"), "ERROR");
  std::filesystem::create_directory(host("/tmp"));
  // The directory gets its usual mode back, open to all with the sticky bit, for whatever uses it
  // afterwards.
  std::filesystem::permissions(host("/tmp"), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  EXPECT_EQ(read_unit(kBuildrun), "set reregister_timeout 15\n");
  EXPECT_EQ(starts(), 1);
}

// A running re-registration tool, of this unit or of another one.
zept::test::Process running_tool(const zept::test::TempDir& dir, const std::string& unit_root) {
  const std::string script = dir / "auto_reregister";
  // The short sleep means that a child left behind when the shell is killed ends almost at once.
  zept::test::write_file(script, "#!/bin/sh\nwhile :; do sleep 0.02; done\n");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return zept::test::Process({script}, {{"ZEPT_ROOT", unit_root}});
}

TEST_F(CfgdSms, ReregistrationTimerStopsOnlyThisUnitsTool) {
  // The directory is declared before the processes, so it is destroyed after them and the script
  // exists as long as they do.
  zept::test::TempDir dir;
  zept::test::Process ours = running_tool(dir, zept::test::process_root());
  zept::test::Process other_units = running_tool(dir, "/var/tmp/another-unit");
  // The name shows once the shell runs the script.
  auto named = [](const zept::test::Process& process) {
    std::ifstream comm("/proc/" + std::to_string(process.pid()) + "/comm");
    std::string name;
    return std::getline(comm, name) && name == "auto_reregister";
  };
  // Sending the command earlier could miss a process that does not carry the name yet, and the
  // test would then wait in vain for it to end.
  ASSERT_TRUE(zept::test::wait_until([&] { return named(ours) && named(other_units); }));
  EXPECT_EQ(command("set reregister_timeout 0"), "SUCCESS");
  // A death by signal is reported the way a shell does it, 128 plus the signal number: 128 + 15 =
  // 143 for SIGTERM.
  EXPECT_EQ(ours.wait(5s), 128 + SIGTERM);
  EXPECT_TRUE(other_units.running());
}

TEST_F(CfgdSms, ResetRunsTheResetTool) {
  EXPECT_EQ(command("set reset-modem now"), "SUCCESS");
  // The line ends right after the space, so the word "now" is not passed on to the tool.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/bin/reset-modem "});
}

TEST_F(CfgdSms, StoreFilesAndCounts) {
  // A stored record is a four-byte length, highest byte first, followed by that many bytes: "cc"
  // becomes 00 00 00 02 63 63.
  auto record = [](const std::string& text) {
    std::string bytes;
    append_be32(bytes, static_cast<int32_t>(text.size()));
    return bytes + text;
  };
  auto be32 = [](int32_t value) {
    std::string bytes;
    append_be32(bytes, value);
    return bytes;
  };
  // The inbox is counted record by record, the sent count is the number in the first four bytes of
  // the key file. So "rest" after 42 is ignored, a length of 10 followed by the five bytes of
  // "short" is not counted, and a negative number or a two-byte file is an error.
  struct Case {
    const char* name;
    std::string inbox;  // "" for no file
    std::string key;
    const char* inbox_count;
    const char* sent_count;
  } cases[] = {
      {"no files", "", "", "0", "ERROR"},
      {"whole records", record("a^|^b") + record("cc") + record("d"), be32(42) + "rest", "3", "42"},
      {"a zero length ends the count", record("a") + be32(0) + record("b"), be32(0), "1", "0"},
      {"a record cut short is not counted", record("a") + be32(10) + "short", be32(-1), "1", "ERROR"},
      {"a key file shorter than its number", record("a"), "\x01\x02", "1", "ERROR"},
  };
  for (const Case& c : cases) {
    // Both files are removed for each case, since an empty string in the table means no file and
    // one left from the previous case would be counted.
    std::filesystem::remove(host("/var/Inbox/smsinbox.dat"));
    std::filesystem::remove(host("/var/Outbox/key.dat"));
    if (!c.inbox.empty()) write_unit("/var/Inbox/smsinbox.dat", c.inbox);
    if (!c.key.empty()) write_unit("/var/Outbox/key.dat", c.key);
    EXPECT_EQ(command("get sms-count inbox"), c.inbox_count) << c.name;
    EXPECT_EQ(command("get sms-count sent"), c.sent_count) << c.name;
  }
  // An unknown store counts as 0, but a missing store name is an error; "get sms" below refuses
  // the unknown name as well.
  EXPECT_EQ(command("get sms-count other"), "0");
  EXPECT_EQ(command("get sms-count"), "ERROR");
  // The reply is the path as seen inside the unit, not the path in the test's root directory.
  EXPECT_EQ(command("get sms inbox"), "/var/Inbox/smsinbox.dat");
  EXPECT_EQ(command("get sms sent"), "/var/Outbox/key.dat");
  EXPECT_EQ(command("get sms other"), "ERROR");
  EXPECT_EQ(command("get sms inbox x"), "ERROR");
}

// A store's request socket in the unit root and what arrives there.
struct StoreSocket {
  explicit StoreSocket(const char* unit_path) : fd(bind_unix_datagram(unit_path, true)) {}
  // Empties the socket's queue without blocking and stops when nothing more is waiting. A later
  // call thus returns what has arrived since, which the check after the refused commands relies
  // on.
  std::vector<std::string> received() {
    std::vector<std::string> out;
    Datagram datagram;
    while (receive_datagram(fd.get(), 1024, datagram, MSG_DONTWAIT) >= 0) out.push_back(datagram.bytes);
    return out;
  }
  UniqueFd fd;
};

TEST_F(CfgdSms, ClearingTheStoresSpeaksTheirRequests) {
  // The sockets have to exist before the commands are sent, as a store without one is an error.
  // The datagrams then wait in their queues, so the test can read them after the replies.
  StoreSocket outbox(endpoints::kOutboxPageSocket);
  StoreSocket inbox(endpoints::kInboxPageSocket);
  EXPECT_EQ(command("set sms clean outbox alice"), "SUCCESS");
  EXPECT_EQ(command("set sms clean outbox admin"), "SUCCESS");
  EXPECT_EQ(command("set sms clean inbox 3"), "SUCCESS");

  std::vector<std::string> to_outbox = outbox.received();
  // The count is asserted first because the loop below indexes both entries.
  ASSERT_EQ(to_outbox.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    auto request = decode_outbox_request(to_outbox[i]);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, OutboxRequestKind::clear);
    // The user name travels in the request just as given, and "admin" gets no special form.
    EXPECT_EQ(request->argument, i == 0 ? "alice" : "admin");
  }
  std::vector<std::string> to_inbox = inbox.received();
  ASSERT_EQ(to_inbox.size(), 1u);
  auto request = decode_inbox_page_request(to_inbox[0]);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->kind, InboxPageRequest::Kind::clear);
  EXPECT_EQ(request->modem, 3);
  // cfgd's own sockets are gone after each send.
  EXPECT_FALSE(unit_exists(endpoints::kCfgdOutboxSocket));
  EXPECT_FALSE(unit_exists(endpoints::kCfgdInboxSocket));

  // Modem numbers just outside 1 to 8, a word and a negative number are refused, as is an outbox
  // command with one word too many or too few.
  struct Case {
    const char* command;
  } refused[] = {
      {"set sms clean inbox 9"}, {"set sms clean inbox 0"},     {"set sms clean inbox x"},
      {"set sms clean inbox -1"}, {"set sms clean outbox a b"}, {"set sms clean outbox"},
  };
  for (const Case& c : refused) EXPECT_EQ(command(c.command), "ERROR") << c.command;
  // With its 400 characters the whole command has 421, well within the 1024-byte command limit, so
  // the refusal is about the name and not about the command's size.
  std::string long_name(400, 'u');
  EXPECT_EQ(command("set sms clean outbox " + long_name), "ERROR");
  // The accepted requests were already taken out above, so anything found now would come from a
  // refused command.
  EXPECT_TRUE(outbox.received().empty());
  EXPECT_TRUE(inbox.received().empty());
}

TEST_F(CfgdSms, ClearingAStoreThatIsNotThereIsAnError) {
  // No store socket is bound in this test, so the request cannot be delivered and the reply has to
  // say so.
  EXPECT_EQ(command("set sms clean outbox alice"), "ERROR");
  EXPECT_EQ(command("set sms clean inbox 1"), "ERROR");
  // cfgd's own socket has to be gone after a failed send too, not just after a successful one.
  EXPECT_FALSE(unit_exists(endpoints::kCfgdOutboxSocket));
}

}  // namespace
}  // namespace zept::cfgd::test
