// The grammar loader and command matching, on small grammars and on the
// unit's own grammar file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar_loader.h"
#include "handler_table.h"
#include "test_support.h"

namespace zept::cfgd {
namespace {

// Number of handler entries the small grammars may bind; an eleventh line is an error.
constexpr size_t kHandlers = 10;

// Reports a load error but carries on, because gtest's ASSERT macros cannot be used in a function
// that returns a value. The tree is then empty, and commands that should match fail too.
GrammarTree loaded(const std::string& text) {
  GrammarLoad load = load_grammar(text, kHandlers);
  EXPECT_EQ(load.error, "") << "line " << load.error_line;
  // A member of a local variable is not moved on return by itself; without std::move this would
  // ask for a copy of the tree.
  return std::move(load.tree);
}

// The handler entry a command reaches, -1 when none.
int handler_of(const GrammarTree& tree, const std::string& command) {
  auto match = tree.match(split_command_words(command));
  return match ? match->handler : -1;
}

// handler is the position of the grammar line that should win, counted from 0 without comments, or
// -1 when the command must match nothing.
struct MatchCase {
  const char* command;
  int handler;
};

void expect_matches(const GrammarTree& tree, const std::vector<MatchCase>& cases) {
  for (const MatchCase& c : cases) EXPECT_EQ(handler_of(tree, c.command), c.handler) << c.command;
}

// A line holds the command words, a description and the save level, split by commas. The handler
// sits on sntp_status, the word before the placeholder, so the command matches with or without a
// value.
TEST(GrammarMatching, LineWithPlaceholderBindsItsLastCommandWord) {
  GrammarTree tree = loaded("set sntp_status <value>,turns the client on,2\n");
  auto match = tree.match(split_command_words("set sntp_status enable"));
  ASSERT_TRUE(match);
  EXPECT_EQ(match->handler, 0);
  EXPECT_EQ(match->save_level, 2);
  expect_matches(tree, {{"set sntp_status", 0}, {"set other enable", -1}, {"get sntp_status", -1}});
}

TEST(GrammarMatching, LineWithoutPlaceholderBindsTheWordBeforeTheLast) {
  // The last word never becomes a node: the handler lands on "get" itself,
  // which then takes every get the tree has no deeper line for.
  GrammarTree tree = loaded("get sntp_status,query,0\n");
  expect_matches(tree, {{"get sntp_status", 0}, {"get", 0}, {"get anything at all", 0}, {"set x", -1}});
}

// [eth] takes a word that begins with eth, eth itself included. The handler sits on that node, so
// the words after it are not checked here: x y passes as well as an address and mask.
TEST(GrammarMatching, BracketedWordIsAPrefixNode) {
  GrammarTree tree = loaded("set [eth] <ip> <mask>,an interface,3\n");
  expect_matches(tree, {{"set eth0 1.2.3.4 255.0.0.0", 0}, {"set eth1 x y", 0}, {"set eth", 0},
                        {"set et0 x y", -1}, {"set ra0 x y", -1}});
}

// The four verbs of the first line point to one list of children. beta, written under get, and
// gamma, under set, go into that list, so set beta 1 reaches entry 1 and del gamma 1 entry 2.
TEST(GrammarMatching, AlternativesShareOneChildList) {
  GrammarTree tree = loaded(
      "(get/set/edit/del) alpha <v>,first line,2\n"
      "get beta <v>,under the first verb,0\n"
      "set gamma <v>,under another verb,2\n");
  // Every verb reaches every line, whichever verb the line was written with.
  expect_matches(tree, {{"get alpha 1", 0}, {"del alpha 1", 0}, {"set beta 1", 1}, {"edit beta", 1},
                        {"get gamma 1", 2}, {"del gamma 1", 2}, {"show alpha 1", -1}});
}

TEST(GrammarMatching, AlternativesWhoseFirstHasChildrenAddUnderTheFirstOnly) {
  // When the second line arrives, get and set share the list that holds alpha. Since set is its
  // first alternative, beta goes there, and get beta 1 reaches it as well.
  GrammarTree tree = loaded(
      "(get/set) alpha <v>,verbs share,2\n"
      "(set/del) beta <v>,set has a list already,2\n");
  // beta went into the list set shares with get; del got no list of its own.
  expect_matches(tree, {{"set beta 1", 1}, {"get beta 1", 1}, {"del beta 1", -1}, {"del alpha 1", -1}});
}

TEST(GrammarMatching, DeeperFailureFallsBackToAHandlerOnTheWay) {
  GrammarTree tree = loaded(
      "set modem initstrings <modem> <s1>,strings,4\n"
      "set modem <key> <modem> <value>,other keys,4\n");
  // set modem sim_number 3 123 gets as far as modem, finds no child sim_number there and returns
  // to the handler of modem itself, entry 1. The first line gives modem its child initstrings,
  // whose own handler wins when that word is present.
  expect_matches(tree, {{"set modem initstrings 3 AT", 0}, {"set modem sim_number 3 123", 1},
                        {"set modem", 1}, {"set modems x", -1}});
}

TEST(GrammarMatching, SiblingsAfterTheTakenNodeAreNeverTried) {
  // Siblings are tried in the order of their lines and the first one that fits is final. An exact
  // word therefore has to come before a prefix node that covers it.
  GrammarTree tree = loaded(
      "set [ab] c <v>,prefix node first,2\n"
      "set abc d <v>,exact node after it,2\n");
  // "abc" is taken by the prefix node; its children do not hold "d", it has
  // no handler, and the exact node behind it is not looked at.
  expect_matches(tree, {{"set abc c 1", 0}, {"set abx c 1", 0}, {"set abc d 1", -1}});
}

TEST(GrammarMatching, LaterLineOnTheSameNodeReplacesHandlerAndSaveLevel) {
  // Both lines end on the same spanned node, reached from get as well as set. The second line
  // overwrites entry 0 and level 0 with 1 and 5, so its handler has to answer queries too.
  GrammarTree tree = loaded(
      "(get/set) spanned <none>,query,0\n"
      "set spanned <count>,change,5\n");
  auto match = tree.match(split_command_words("get spanned"));
  ASSERT_TRUE(match);
  EXPECT_EQ(match->handler, 1);
  EXPECT_EQ(match->save_level, 5);
}

TEST(GrammarLoading, CommentsTakeNoEntryAndTheFirstLineWithoutCommaEndsTheGrammar) {
  GrammarLoad load = load_grammar(
      "# a comment\n"
      "set first <v>,x,2\n"
      "#another\n"
      "set second <v>,x,2\n"
      "\n"
      "set third <v>,x,2\n",
      kHandlers);
  EXPECT_EQ(load.error, "");
  // The empty line has no comma and ends the reading without an error, so third is left out.
  // Comments are skipped in the numbering: second, on the fourth line, is entry 1.
  EXPECT_EQ(load.lines_bound, 2u);
  expect_matches(load.tree, {{"set first 1", 0}, {"set second 1", 1}, {"set third 1", -1}});
}

TEST(GrammarLoading, SaveLevelForms) {
  struct Case {
    const char* line;
    // The leading digits after blanks count, and a missing or unreadable number gives 0. Larger
    // values wrap at 256: 300 - 256 = 44.
    int level;
  } cases[] = {
      {"set a <v>,text,2\n", 2},   {"set a <v>,text,   7\n", 7}, {"set a <v>,text\n", 0},
      {"set a <v>,text,300\n", 44}, {"set a <v>,text,x9\n", 0},   {"set a <v>,,12abc\n", 12},
  };
  for (const Case& c : cases) {
    GrammarTree tree = loaded(c.line);
    auto match = tree.match(split_command_words("set a 1"));
    ASSERT_TRUE(match) << c.line;
    EXPECT_EQ(match->save_level, c.level) << c.line;
  }
}

TEST(GrammarLoading, ErrorsDiscardTheWholeTree) {
  std::string long_line = "set a " + std::string(250, 'x') + " <v>,x,2\n";
  // set, fifteen more words and the placeholder make seventeen words, which is refused below.
  std::string many_words = "set";
  for (int i = 0; i < 15; ++i) many_words += " w" + std::to_string(i);
  std::string too_many_lines;
  // With <= this makes eleven lines for ten entries; the last one, line kHandlers + 1, is the one
  // reported.
  for (size_t i = 0; i <= kHandlers; ++i) too_many_lines += "set l" + std::to_string(i) + " <v>,x,2\n";
  struct Case {
    std::string grammar;
    size_t line;
  } cases[] = {
      {"set ok <v>,x,2\nset [eth <v>,x,2\n", 2},
      {"set ok <v>,x,2\n(get/set <v> x,x,2\n", 2},
      {"set (get/set)x <v>,x,2\n", 1},
      {"set " + std::string(20, 'w') + " <v>,x,2\n", 1},
      {"set (a/" + std::string(20, 'w') + ") <v>,x,2\n", 1},
      {long_line, 1},
      {many_words + " <v>,x,2\n", 1},
      {"get,only a verb,0\n", 1},
      {",no words,0\n", 1},
      {"set (a/) <v>,empty alternative,0\n", 1},
      {too_many_lines, kHandlers + 1},
  };
  for (const Case& c : cases) {
    GrammarLoad load = load_grammar(c.grammar, kHandlers);
    EXPECT_NE(load.error, "") << c.grammar;
    EXPECT_EQ(load.error_line, c.line) << c.grammar;
    EXPECT_TRUE(load.tree.empty()) << c.grammar;
    // set ok is a valid first line in two of the cases; it must be gone as well, so that a grammar
    // is loaded whole or not at all.
    EXPECT_FALSE(load.tree.match(split_command_words("set ok 1"))) << c.grammar;
  }
  // Nineteen characters is the longest word a node holds.
  GrammarTree tree = loaded("set " + std::string(19, 'w') + " <v>,x,2\n");
  EXPECT_EQ(handler_of(tree, "set " + std::string(19, 'w') + " 1"), 0);
}

TEST(GrammarLoading, MissingOrEmptyFileGivesAnEmptyTree) {
  GrammarLoad missing = load_grammar_file("/nonexistent/cmsemantics.conf", kHandlers);
  // A file that cannot be opened is an error, while an empty text is not; both leave an empty
  // tree.
  EXPECT_NE(missing.error.find("cannot open"), std::string::npos);
  EXPECT_TRUE(missing.tree.empty());
  GrammarLoad empty = load_grammar("", kHandlers);
  EXPECT_EQ(empty.error, "");
  EXPECT_TRUE(empty.tree.empty());
  EXPECT_FALSE(empty.tree.match(split_command_words("get x")));
}

// The unit's grammar: every line bound to the handler its description names,
// and a command of each form reaching it.
class UnitGrammar : public ::testing::Test {
 protected:
  // The limit is the size of the real handler table, so a grammar with more lines than handlers
  // fails to load.
  static GrammarLoad load() {
    return load_grammar_file(zept::test::source_dir() + "/platform/etc/cmsemantics.conf", kHandlerCount);
  }
};

TEST_F(UnitGrammar, BindsEveryHandlerOnce) {
  GrammarLoad grammar = load();
  EXPECT_EQ(grammar.error, "") << "line " << grammar.error_line;
  // The loader hands out entries in line order, so an equal count leaves no handler without a
  // line.
  EXPECT_EQ(grammar.lines_bound, kHandlerCount);
}

// Reads the file itself and counts its command lines alongside the table. A description has to
// begin with the entry number and the handler's name, so a line inserted or moved without its
// table entry shows up here.
TEST_F(UnitGrammar, DescriptionsNameTheTableEntries) {
  std::string text = zept::test::read_file(zept::test::source_dir() + "/platform/etc/cmsemantics.conf");
  size_t entry = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    // On a last line without a line break, end is npos; the length then runs past the text, which
    // substr cuts off, and position is set to the size because npos + 1 would wrap to 0 and start
    // again.
    std::string line = text.substr(position, end - position);
    position = end == std::string::npos ? text.size() : end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t first = line.find(',');
    size_t second = line.find(',', first + 1);
    // Guards the substr below. With no comma at all, first + 1 wraps to 0, the second search finds
    // nothing either, and the line fails here.
    ASSERT_NE(second, std::string::npos) << line;
    std::string description = line.substr(first + 1, second - first - 1);
    // Must come before the table is indexed, as the file could hold more lines than the table has
    // entries.
    ASSERT_LT(entry, kHandlerCount);
    std::string expected = std::to_string(entry) + " " + handler_table()[entry].name;
    EXPECT_EQ(description.substr(0, expected.size()), expected) << line;
    ++entry;
  }
  EXPECT_EQ(entry, kHandlerCount);
}

TEST_F(UnitGrammar, EveryCommandFormReachesItsHandler) {
  GrammarLoad grammar = load();
  struct Case {
    const char* command;
    // Names the handler instead of its number, so the cases stay valid when table entries move.
    const char* handler;
  } cases[] = {
      {"get sntp status", "sntp_status"},
      {"set sntp status enable", "sntp_status"},
      {"get sntp general ntp-server-name", "sntp_general"},
      {"set sntp general pool.ntp.org 60 IST +05:30 enable +0", "sntp_general"},
      {"set sntp others 1 3 0 02:00 1 10 0 03:00", "sntp_others"},
      {"get sntp time", "sntp_get_time"},
      {"set sntp restart enable", "sntp_restart"},
      {"set modem initstrings 3 ATZ NULL AT AT AT", "pppdbk_modem_initstrings_handler"},
      {"set modem sim_number 1 12345", "pppdbk_sigstrength_cmd_handler"},
      {"set modem signal_strength_cmd 1 AT+CSQ", "pppdbk_sigstrength_cmd_handler"},
      {"set allowed-network 192.168.2.0 255.255.255.0", "allowedNetwork_handler"},
      {"edit allowed-network 192.168.2.0 255.255.255.0 192.168.3.0 255.255.255.0", "allowedNetwork_handler"},
      {"del allowed-network 192.168.2.0 255.255.255.0", "allowedNetwork_handler"},
      {"set ping 192.168.1.2 4 56 2", "ping_handler"},
      {"set traceroute 192.168.1.2", "traceroute_handler"},
      {"set reset-modem now", "reset_modem"},
      {"set implicit_save_period 24", "cli_implicit_save_handler"},
      {"get implicit_save_period", "cli_implicit_save_handler"},
      {"get implicit_save status", "cli_implicit_save"},
      {"get sms inbox", "cli_sms_handler"},
      {"get sms-count sent", "cli_sms_count_handler"},
      {"get user list", "cli_user_handler"},
      {"set user alice secret Sender", "cli_user_handler"},
      {"del user alice", "cli_user_handler"},
      {"get interface LAN ipaddress", "interface_ipmask_handler"},
      {"get interface default_gw LAN", "interface_ipmask_handler"},
      {"set interface LAN 192.168.1.1 255.255.255.0 NULL", "interface_ipmask_handler"},
      {"get host hostname", "interface_localhost_handler"},
      {"set host hostname unit1", "interface_localhost_handler"},
      {"set dns nameserver LAN 8.8.8.8 NULL", "interface_nameserver_handler"},
      {"get dns nameserver LAN pri_dns", "interface_nameserver_handler"},
      {"set dns wins 10.0.0.1", "interface_wins_server_handler"},
      {"del dns wins 10.0.0.1", "interface_wins_server_handler"},
      {"set interface alias eth0 10.1.1.1 255.255.255.0", "interface_alias_handler"},
      {"set default_ip custom 192.168.1.1 255.255.255.0", "default_ip_handler"},
      {"set interface-routes LAN 192.168.1.1 255.255.255.0", "interface_ip_handler"},
      {"get version", "get_version_handler"},
      {"get debugversion", "get_debugversion_handler"},
      {"set system save-reboot now", "save_config_and_reboot"},
      {"set system save now", "save_the_config"},
      {"set system reboot now", "reboot_the_box"},
      {"set system factory-defaults now", "restore_default_config_and_reboot"},
      {"set system factory-all now", "restore_default_sms_config_and_reboot"},
      {"get telnet 0", "apps_modifyportnumber"},
      {"set telnet port 2323 1", "apps_modifyportnumber"},
      {"get http port", "http_modifyportnumber"},
      {"set http port 8080", "http_modifyportnumber"},
      {"set http redirect 10.0.0.5 80 index.html", "http_redirect_ip"},
      {"get telnet-dialout 0", "apps_modifyportnumber"},
      {"set telnet-dialout port 1 2001", "apps_modifyportnumber"},
      {"set flow-control dialout0 rts-cts", "telnet_dialout_handler"},
      {"get dialout auth 1", "telnet_auth_fnhandler"},
      {"get http timeout", "http_access_timeout_fnhandler"},
      {"set http tmp-timeout 10", "http_access_tmp_timeout_fnhandler"},
      {"set email from unit@example.com", "http_emailid_fnhandler"},
      {"del admin network 10.0.0.0", "admin_access_network_fnhandler"},
      {"set admin password NULL secret", "admin_access_password_fnhandler"},
      {"set email to ops@example.com", "admin_email_fnhandler"},
      {"get email smtp host", "admin_smtp_fnhandler"},
      {"get email smtp-auth status", "admin_smtpauth_fnhandler"},
      {"set email notify Log_File_Full", "admin_emailnotify_handler"},
      {"get admin logo", "admin_logo_fnhandler"},
      {"get remote-syslog status", "remote_syslog_status"},
      {"set remote-syslog hostip 10.0.0.9", "remote_syslog_hostip"},
      {"get syslog ipsec status", "system_log_handler"},
      {"set syslog restart enable", "system_log_handler"},
      {"set reboot_timer NULL", "auto_reboot_timer"},
      {"get push status", "http_recv_api_host"},
      {"set push hostname receiver.example.com", "http_recv_api_host_port"},
      {"get push port", "http_recv_api_host_port"},
      {"set push info default-page ]NULL[", "http_recv_api_info"},
      {"get push info send-enc", "http_recv_api_info"},
      {"set push info send_msgindex 1", "http_recv_api_info"},
      {"get push info max_msgs", "http_recv_api_info"},
      {"set push info protocol 1", "http_recv_api_info"},
      {"set push info authentication enable user NULL", "http_recv_api_info"},
      {"get push info authentication username", "http_recv_api_info"},
      {"get push info timeout", "http_recv_api_info"},
      {"get api tcp-port status", "api_config_tcp"},
      {"set api tcp-port port 2041", "api_config_tcp"},
      {"set api api-port status enable", "api_config_http"},
      {"get api api-port port", "api_config_http"},
      {"get lb-conf-get master", "lb_get_handler"},
      {"set lb-conf-set slave1 enable user NULL 10.0.0.2 2040", "lb_set_handler"},
      {"get spanned-sms", "spanned_sms_handler"},
      {"set spanned-sms 4", "spanned_sms_handler"},
      {"set signal_strength_cmd 1 AT+CSQ", "modem_cmd_handler"},
      {"set cell_modem_status 1 enable", "modem_cmd_handler"},
      {"get sms-settings ext-ascii status", "sms_settings_ascii"},
      {"set sms-settings ext-ascii asdefault enable", "sms_settings_ascii"},
      {"set sms-settings unicode status enable", "sms_settings_unicode"},
      {"get sms-settings unicode asdefault", "sms_settings_unicode"},
      {"set sms clean outbox admin", "clean_outbox"},
      {"set sms clean inbox 1", "clean_inbox"},
      {"get modem-log modemval", "modem_no_handler"},
      {"set dateformat format %d/%m/%Y", "date_format_handler"},
      {"get reregister_timeout", "reregister_timeout_handler"},
      {"set mung_incoming_plus 1", "mung_iplus_handler"},
      {"get mung_outgoing_plus", "mung_oplus_handler"},
      {"get upgrade_stat", "upgrade_stat"},
      {"get user_id", "user_id"},
  };
  for (const Case& c : cases) {
    auto match = grammar.tree.match(split_command_words(c.command));
    ASSERT_TRUE(match) << c.command;
    EXPECT_STREQ(handler_table()[static_cast<size_t>(match->handler)].name, c.handler) << c.command;
  }
  // get alone must match nothing, so no line may put a handler on that verb, as a two-word get
  // line without a placeholder would. sms-counts shows that sms-count is compared as a whole word
  // and not as a prefix.
  for (const char* unknown : {"show sntp status", "get", "set nothing-here 1", "get sms-counts inbox"}) {
    EXPECT_FALSE(grammar.tree.match(split_command_words(unknown))) << unknown;
  }
}

TEST_F(UnitGrammar, PasswordCommandsAreNeverRecorded) {
  GrammarLoad grammar = load();
  // A recorded command is written to buildrun with its words, passwords included. A save level
  // below 2 keeps it out of the file.
  for (const char* command : {"set admin password old new", "set user bob secret Sender",
                              "set email smtp-auth enable bob secret",
                              "set push info authentication enable bob secret",
                              "set lb-conf-set slave1 enable bob secret 10.0.0.2 2040"}) {
    auto match = grammar.tree.match(split_command_words(command));
    ASSERT_TRUE(match) << command;
    EXPECT_LT(match->save_level, 2) << command;
  }
}

}  // namespace
}  // namespace zept::cfgd
