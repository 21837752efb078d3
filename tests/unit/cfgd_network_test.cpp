// The network handlers of cfgd in a unit root made by mkroot (factory
// defaults: LAN 192.168.1.1/24 on eth0, WAN1 10.10.10.1/24 on eth1), their
// tool calls read back from the stand-ins' log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "buildrun.h"
#include "command_service.h"
#include "grammar_loader.h"
#include "handler_table.h"
#include "network_handlers.h"
#include "process_unit_root.h"
#include "test_support.h"

namespace zept::cfgd {
namespace {

using zept::test::host;
using zept::test::read_unit;
using zept::test::unit_exists;
using zept::test::write_unit;

constexpr const char* kToolLog = "/var/log/standins.log";
// Refusal text of a set whose network is taken. The tests compare the whole reply, so any change
// of wording in the handler shows up here.
constexpr const char* kInUse = "ERROR:Network Already Present with same IP and Mask";

// Returns void because ASSERT_EQ can only be used in a function without a return value. The
// script's error output is attached to the failure.
void make_unit_root() {
  zept::test::RunResult made = zept::test::run({zept::test::source_dir() + "/scripts/mkroot",
                                                zept::test::process_root()},
                                               {{"ZEPT_BIN_DIR", zept::test::bin_dir()}});
  ASSERT_EQ(made.status, 0) << made.err;
}

// Splits at newlines. A closing newline adds no empty element, and empty text gives an empty
// vector, so "a\nb\n" becomes two lines that can be compared or replayed directly.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives each test a factory-fresh unit root, a new context and two ways in. call() runs one
// handler directly, without grammar or recording, while send() goes through the grammar and
// records the change. The grammar tree is read-only test data shared by the whole suite, and
// tool_calls() shows what either way ran.
class CfgdNetwork : public ::testing::Test {
 protected:
  // Runs once per suite. The root must exist before a test's SetUp() refills its directories. The
  // grammar is read from the source tree, not from the unit root, so fresh_root() cannot disturb
  // it.
  static void SetUpTestSuite() {
    make_unit_root();
    GrammarLoad load = load_grammar_file(zept::test::source_dir() + "/platform/etc/cmsemantics.conf",
                                         kHandlerCount);
    ASSERT_EQ(load.error, "");
    // The tree is moved to the heap so that a static member can hold it from here until
    // TearDownTestSuite() frees it.
    grammar = new GrammarTree(std::move(load.tree));
  }
  static void TearDownTestSuite() {
    delete grammar;
    grammar = nullptr;
  }

  // gtest calls this before each test, so files written by one test are not seen by the next.
  void SetUp() override { fresh_root(); }

  // Every directory the handlers write, back to the factory defaults, and
  // the ifconfig stand-in in place.
  static void fresh_root() {
    namespace fs = std::filesystem;
    // The log directory is in the list as well. Table tests that call fresh_root() per case rely
    // on that: a case that succeeds leaves its tool calls unread, and a later refused case expects
    // an empty log.
    zept::test::fresh_unit_dirs({"/var/config", "/var/run", "/var/log", "/var/tmp"});
    fs::copy(zept::test::source_dir() + "/platform/defaults/var", host("/var"),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // Removed first because create_symlink fails on an existing path. A test may also have put a
    // script of its own here in place of the link. Removing a symlink leaves its target alone.
    fs::remove(host("/bin/ifconfig"));
    fs::create_symlink(zept::test::source_dir() + "/platform/sbin/ifconfig", host("/bin/ifconfig"));
  }

  // Takes words that are already split, so a word may hold blanks, newlines or quotes and still
  // reach the handler as one word. ShellWordsRunNothing depends on this.
  static std::string call(CommandHandler handler, const CommandWords& words, CfgdContext& context) {
    return handler(words, context);
  }
  // Splits the text and uses the fixture's context, so changes a test makes to context.model hold
  // for its later calls too. Nothing is recorded in buildrun on this path.
  std::string call(CommandHandler handler, const std::string& command) {
    return handler(split_command_words(command), context);
  }

  // As cfgd serves a command: matched against the unit's grammar, the
  // change recorded by its save level.
  std::string send(const std::string& command) {
    CommandOutcome outcome = run_command(*grammar, handler_table(), command, context);
    // The match is tested first because save_level is read through it. What is recorded is
    // outcome.words, not the command text, and the reply does not decide by itself: a bare "set
    // dns nameserver" answers "ERROR" and still leaves a line.
    if (outcome.match && outcome_is_recorded(outcome)) record_command(outcome.words, outcome.match->save_level);
    return outcome.reply;
  }

  // Returns the tool calls made since the previous read. A missing log means that no tool ran and
  // gives an empty vector.
  static std::vector<std::string> tool_calls() {
    if (!unit_exists(kToolLog)) return {};
    std::vector<std::string> calls = lines_of(read_unit(kToolLog));
    // Taking the log away is what separates one step's calls from the next. A test can also call
    // this function just to drop calls it does not care about.
    std::filesystem::remove(host(kToolLog));
    return calls;
  }

  // Owned by the fixture class and shared by its tests; valid between SetUpTestSuite() and
  // TearDownTestSuite().
  static inline GrammarTree* grammar = nullptr;
  // gtest builds a new fixture object per test, so each test starts with a default context. Tests
  // set context.model directly instead of writing a model-no file.
  CfgdContext context;
};

// In these cases "W2" gives the second WAN and a closing "-WF" gives the bridge, each
// independently of the other. "QA-WL1-CM-XX" also has a W but stays at one WAN without a bridge. A
// missing file gives the same defaults, and the closing newline is optional.
TEST_F(CfgdNetwork, UnitModelHasOneWanAndNoBridgeUnlessItsTextSaysSo) {
  struct Case {
    const char* model_no;  // nullptr: no file
    int wan_count;
    bool wireless_bridge;
  } cases[] = {
      {nullptr, 1, false},
      {"ZT-UNOX\n", 1, false},
      {"ZTQUA-X\n", 1, false},
      {"QA-WL1-CM-XX\n", 1, false},
      {"NQ-W2-CM\n", 2, false},
      {"NQ-W1-AM-WF\n", 1, true},
      {"NQ-W2-CM-WF", 2, true},
      {"NQ-W1-CM-MM\n", 1, false},
  };
  for (const Case& c : cases) {
    // Clears the previous case's file, so the case without a file holds wherever it stands in the
    // table.
    std::filesystem::remove(host("/var/run/model-no"));
    if (c.model_no) write_unit("/var/run/model-no", c.model_no);
    UnitModel model = read_unit_model();
    EXPECT_EQ(model.wan_count, c.wan_count) << (c.model_no ? c.model_no : "none");
    EXPECT_EQ(model.wireless_bridge, c.wireless_bridge) << (c.model_no ? c.model_no : "none");
  }
}

// ---- interface addresses -----------------------------------------------------

TEST_F(CfgdNetwork, SettingLanWritesEveryFileAndBringsEth0Up) {
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 172.16.5.1 255.255.0.0 NULL"), "SUCCESS");

  // This file holds the host address as given, not the network. The eth1 line has to survive a
  // change of eth0.
  EXPECT_EQ(read_unit("/var/config/interface"),
            "eth0 172.16.5.1 255.255.0.0\neth1 10.10.10.1 255.255.255.0\n");
  const char* networks =
      "any 0.0.0.0 0.0.0.0\nLAN 172.16.0.0 255.255.0.0\nLANInterface 172.16.5.1 255.255.255.255\n"
      "WAN1 10.10.10.0 255.255.255.0\nWAN1Interface 10.10.10.1 255.255.255.255\n";
  EXPECT_EQ(read_unit("/var/config/networks"), networks);
  // The running copy must match the configured one, since conflicts are looked up in the running
  // copy.
  EXPECT_EQ(read_unit("/var/run/networks"), networks);
  EXPECT_EQ(read_unit("/var/config/net-ip-details.conf"),
            "ip-address=172.16.5.1\nsubnet-mask=255.255.0.0\n");
  EXPECT_EQ(read_unit("/var/config/allowed_networks"), "172.16.0.0 255.255.0.0\n");
  EXPECT_EQ(read_unit("/var/run/wifi-mac"), "wifi-mac=00:0C:43:30:52:77\n");
  // Comparing the whole vector checks the order and also that nothing else ran. No route call
  // appears because there was no default gateway before and none was given. The call for ra0
  // without an address supplies the wifi-mac line.
  EXPECT_EQ(tool_calls(), (std::vector<std::string>{
                              "/bin/ifconfig eth0 172.16.5.1 netmask 255.255.0.0 up",
                              "/bin/ifconfig ra0",
                          }));

  EXPECT_EQ(call(interface_ipmask_handler, "get interface LAN ipaddress"), "172.16.5.1");
  EXPECT_EQ(call(interface_ipmask_handler, "get interface LAN mask"), "255.255.0.0");
  EXPECT_EQ(call(interface_ipmask_handler, "get interface WAN1 ipaddress"), "10.10.10.1");
  // The gateway is not a field of this form; it is read with "get interface default_gw LAN".
  EXPECT_EQ(call(interface_ipmask_handler, "get interface LAN gateway"), "ERROR");
  EXPECT_EQ(call(interface_ipmask_handler, "get interface WAN2 ipaddress"), "ERROR");
}

// A set is refused when another interface holds the same network with the same mask, or when a
// host line has the very address asked for. The table varies one condition at a time, including
// which interfaces count at all.
TEST_F(CfgdNetwork, ConflictingNetworksAreRefusedAndChangeNothing) {
  struct Case {
    const char* what;
    const char* networks;  // /var/run/networks; nullptr: the factory copy
    const char* dhcp;      // /var/config/dhcpcd_conf; nullptr: none
    int wan_count;
    const char* command;
    bool refused;
  } cases[] = {
      {"LAN on WAN1's network", nullptr, nullptr, 1, "set interface LAN 10.10.10.7 255.255.255.0 NULL", true},
      {"LAN on WAN1's network, other host bits", nullptr, nullptr, 1,
       "set interface LAN 10.10.10.200 255.255.255.0 NULL", true},
      {"same network, other mask", nullptr, nullptr, 1, "set interface LAN 10.10.10.7 255.255.255.128 NULL",
       false},
      {"LAN within its own network", nullptr, nullptr, 1, "set interface LAN 192.168.1.9 255.255.255.0 NULL",
       false},
      {"WAN1 on the LAN's network", nullptr, nullptr, 1, "set interface WAN1 192.168.1.77 255.255.255.0 NULL",
       true},
      {"WAN1 on DHCP holds no network", nullptr, "WAN1=enable\n", 1,
       "set interface LAN 10.10.10.7 255.255.255.0 NULL", false},
      {"a host line with that address", "LAN 192.168.1.0 255.255.255.0\nprinter 172.20.0.9 255.255.255.255\n",
       nullptr, 1, "set interface LAN 172.20.0.9 255.255.0.0 NULL", true},
      {"WAN2 lines of a single-WAN unit", "LAN 192.168.1.0 255.255.255.0\nWAN2 172.30.0.0 255.255.0.0\n",
       nullptr, 1, "set interface LAN 172.30.0.1 255.255.0.0 NULL", false},
      {"WAN2 lines of a two-WAN unit", "LAN 192.168.1.0 255.255.255.0\nWAN2 172.30.0.0 255.255.0.0\n",
       nullptr, 2, "set interface LAN 172.30.0.1 255.255.0.0 NULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Accepted cases rewrite the files and leave tool calls in the log, so each case needs its own
    // fresh root.
    fresh_root();
    if (c.networks) write_unit("/var/run/networks", c.networks);
    if (c.dhcp) write_unit("/var/config/dhcpcd_conf", c.dhcp);
    // Set for each case because the context lives for the whole test and would otherwise carry
    // over the count of the case before.
    context.model.wan_count = c.wan_count;
    // Read after the case's files are written, so the comparison below sees only what the handler
    // did.
    std::string interface_before = read_unit("/var/config/interface");
    std::string reply = call(interface_ipmask_handler, c.command);
    // A refusal has to come before the first write and the first tool call, or the unit would be
    // left half changed.
    if (c.refused) {
      EXPECT_EQ(reply, kInUse);
      EXPECT_EQ(read_unit("/var/config/interface"), interface_before);
      EXPECT_EQ(tool_calls(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(reply, "SUCCESS");
    }
  }
}

TEST_F(CfgdNetwork, MissingRunningNetworksAreMadeFromTheConfiguredOnes) {
  ASSERT_FALSE(unit_exists("/var/run/networks"));
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 10.10.10.7 255.255.255.0 NULL"), kInUse);
  EXPECT_EQ(read_unit("/var/run/networks"), read_unit("/var/config/networks"));
}

TEST_F(CfgdNetwork, SessionsEndOnlyWhenTheLanNetworkChanges) {
  struct Case {
    const char* command;
    bool sessions_kept;
    const char* allowed_after;
  } cases[] = {
      {"set interface LAN 192.168.1.20 255.255.255.0 NULL", true,
       "192.168.1.0 255.255.255.0\n192.168.7.0 255.255.255.0\n172.16.9.9 255.255.255.255\n"},
      {"set interface LAN 192.168.1.20 255.255.0.0 NULL", false,
       "192.168.0.0 255.255.0.0\n192.168.7.0 255.255.255.0\n172.16.9.9 255.255.255.255\n"},
      {"set interface LAN 172.16.0.1 255.255.0.0 NULL", false,
       "172.16.0.0 255.255.0.0\n192.168.7.0 255.255.255.0\n192.168.1.40 255.255.255.255\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    fresh_root();
    write_unit("/var/run/.session_file", "a session record");
    write_unit("/var/config/allowed_networks",
               "192.168.1.0 255.255.255.0\n192.168.7.0 255.255.255.0\n192.168.1.40 255.255.255.255\n"
               "172.16.9.9 255.255.255.255\n");
    EXPECT_EQ(call(interface_ipmask_handler, c.command), "SUCCESS");
    EXPECT_EQ(read_unit("/var/run/.session_file"), c.sessions_kept ? "a session record" : "");
    EXPECT_EQ(read_unit("/var/config/allowed_networks"), c.allowed_after);
  }
}

TEST_F(CfgdNetwork, DefaultGatewayIsReplacedAndNullRemovesIt) {
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 192.168.1.254"),
            "SUCCESS");
  EXPECT_EQ(call(interface_ipmask_handler, "get interface default_gw LAN"), "192.168.1.254");
  std::vector<std::string> calls = tool_calls();
  // The default route is added last, after the interface has its address, since a route needs its
  // gateway to be reachable.
  EXPECT_EQ(calls.back(), "/bin/route add default gw 192.168.1.254");

  // Address and mask are unchanged here, so any difference comes from NULL. The old gateway has to
  // be read before its entry is emptied, because the route call below names it.
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 NULL"), "SUCCESS");
  EXPECT_EQ(call(interface_ipmask_handler, "get interface default_gw LAN"), "");
  // Both keys stay in the file with empty values, which is why the get above answers with an empty
  // string and not with "ERROR".
  EXPECT_EQ(read_unit("/var/config/def_gateway"), "LAN=\nWAN1=\n");
  calls = tool_calls();
  EXPECT_EQ(calls.back(), "/bin/route del default gw 192.168.1.254");
  for (const std::string& line : calls) EXPECT_EQ(line.find("route add"), std::string::npos) << line;
}

// A line in routes names a network and a gateway, and the destination is looked up under that
// name. When the LAN moves, the old destinations are deleted and the new ones added, while the
// gateways stay as written.
TEST_F(CfgdNetwork, StaticRoutesFollowTheInterface) {
  write_unit("/var/config/routes", "static LAN 192.168.1.254\nstatic LANInterface 192.168.1.253\n"
                                   "static WAN1 10.10.10.254\n");
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 172.16.0.1 255.255.0.0 NULL"), "SUCCESS");
  std::vector<std::string> calls = tool_calls();
  // Tests membership only, so the order of the route calls is left open here.
  auto has = [&calls](const std::string& line) {
    return std::find(calls.begin(), calls.end(), line) != calls.end();
  };
  EXPECT_TRUE(has("/bin/route del -net 192.168.1.0 netmask 255.255.255.0"));
  EXPECT_TRUE(has("/bin/route del -net 192.168.1.1 netmask 255.255.255.255"));
  EXPECT_TRUE(has("/bin/route add -net 172.16.0.0 netmask 255.255.0.0 gw 192.168.1.254"));
  EXPECT_TRUE(has("/bin/route add -net 172.16.0.1 netmask 255.255.255.255 gw 192.168.1.253"));
  // The WAN1 route must be left alone when the LAN changes.
  for (const std::string& line : calls) EXPECT_EQ(line.find("10.10.10.254"), std::string::npos) << line;

  // The interface-routes form belongs to interface_ip_handler; the other handler refuses it.
  EXPECT_EQ(call(interface_ipmask_handler, "set interface-routes WAN1 10.10.10.1 255.255.255.0"), "ERROR");
  EXPECT_EQ(call(interface_ip_handler, "set interface-routes WAN1 10.10.10.1 255.255.255.0"), "SUCCESS");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{
                              "/bin/route add -net 10.10.10.0 netmask 255.255.255.0 gw 10.10.10.254"});
  EXPECT_EQ(call(interface_ip_handler, "del interface-routes WAN1 10.10.10.1 255.255.255.0"), "SUCCESS");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/bin/route del -net 10.10.10.0 netmask 255.255.255.0"});
}

// With the bridge in use, the LAN address sits on br0 and eth0 and ra0 are just its ports. The
// second half switches the Wi-Fi side to its own subnet and expects the bridge to be taken apart.
TEST_F(CfgdNetwork, BridgedLanTakesTheAddressOnBr0) {
  context.model.wireless_bridge = true;
  write_unit("/var/config/if-aliases", "br0:0:10.1.1.1:255.255.255.0\neth1:0:10.9.9.9:255.255.255.0\n");
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.2 255.255.255.0 NULL"), "SUCCESS");
  // The ports lose their addresses before they join the bridge, and br0 gets the address once both
  // are in. The br0 alias follows its device, while the eth1 alias is not touched by a LAN change.
  EXPECT_EQ(tool_calls(), (std::vector<std::string>{
                              "/bin/ifconfig eth0 0.0.0.0 up",
                              "/bin/ifconfig ra0 0.0.0.0 up",
                              "/bin/brctl addbr br0",
                              "/bin/brctl setfd br0 5",
                              "/bin/brctl addif br0 eth0",
                              "/bin/brctl addif br0 ra0",
                              "/bin/ifconfig br0 192.168.1.2 netmask 255.255.255.0 up",
                              "/bin/ifconfig br0:0 10.1.1.1 netmask 255.255.255.0 up",
                              "/bin/ifconfig ra0",
                          }));
  EXPECT_EQ(call(interface_ipmask_handler, "get interface LAN ipaddress"), "192.168.1.2");

  // With its own subnet the Wi-Fi side leaves the bridge and is WLAN.
  write_unit("/var/config/wifi_ap_config", "wifi-ind-subnet=enable\n");
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.3 255.255.255.0 NULL"), "SUCCESS");
  // The bridge goes down first because brctl does not delete a bridge that is up. The LAN's device
  // is now eth0, so the alias stored for br0 is no longer brought up.
  EXPECT_EQ(tool_calls(), (std::vector<std::string>{
                              "/bin/ifconfig eth0 192.168.1.3 netmask 255.255.255.0 up",
                              "/bin/ifconfig br0 down",
                              "/bin/brctl delif br0 eth0",
                              "/bin/brctl delif br0 ra0",
                              "/bin/brctl delbr br0",
                              "/bin/ifconfig ra0",
                          }));
  // WLAN is accepted here because the Wi-Fi side has its own subnet. With the default model the
  // same name is refused, as WrongCountsVerbsAndFormsAreRefused shows.
  EXPECT_EQ(call(interface_ipmask_handler, "set interface WLAN 172.18.0.1 255.255.255.0 NULL"), "SUCCESS");
  EXPECT_EQ(tool_calls().front(), "/bin/ifconfig ra0 172.18.0.1 netmask 255.255.255.0 up");
}

TEST_F(CfgdNetwork, UnreadableWirelessAddressIsWrittenAsAllOnes) {
  std::filesystem::remove(host("/bin/ifconfig"));  // the link to the stand-in, not the stand-in
  // The script fails and prints nothing, so no address can be read. The LAN set still answers
  // SUCCESS: a failing ifconfig does not turn the reply into an error.
  write_unit("/bin/ifconfig", "#!/bin/sh\nexit 1\n");
  chmod(host("/bin/ifconfig").c_str(), 0755);
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 NULL"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/run/wifi-mac"), "wifi-mac=FF:FF:FF:FF:FF:FF\n");
}

// PREV takes over the former CURR line at each static set. The first set has nothing to take over,
// so both lines are the same.
TEST_F(CfgdNetwork, StaticWanKeepsItsPreviousAndCurrentState) {
  EXPECT_EQ(call(interface_ipmask_handler, "set interface WAN1 10.20.0.2 255.255.0.0 10.20.0.1"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/run/wan1status"),
            "PREV eth1 10.20.0.2 255.255.0.0 10.20.0.1\nCURR eth1 10.20.0.2 255.255.0.0 10.20.0.1\n");
  std::vector<std::string> calls = tool_calls();
  // Guards the two index accesses below; a shorter log ends the test here.
  ASSERT_GE(calls.size(), 2u);
  // The WAN device is taken down before it gets its new address, unlike eth0 in the LAN test,
  // which is brought up directly.
  EXPECT_EQ(calls[0], "/bin/ifconfig eth1 down");
  EXPECT_EQ(calls[1], "/bin/ifconfig eth1 10.20.0.2 netmask 255.255.0.0 up");

  EXPECT_EQ(call(interface_ipmask_handler, "set interface WAN1 10.30.0.2 255.255.0.0 NULL"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/run/wan1status"),
            "PREV eth1 10.20.0.2 255.255.0.0 10.20.0.1\nCURR eth1 10.30.0.2 255.255.0.0 0.0.0.0\n");

  // A WAN on DHCP keeps the address its client gets.
  write_unit("/var/config/dhcpcd_conf", "WAN1=enable\n");
  // Drops the calls of the set before, which do name eth1 and would fail the check below.
  tool_calls();
  EXPECT_EQ(call(interface_ipmask_handler, "set interface WAN1 10.40.0.2 255.255.0.0 NULL"), "SUCCESS");
  for (const std::string& line : tool_calls()) EXPECT_EQ(line.find("ifconfig eth1"), std::string::npos);
  // The address is still stored while DHCP is on; only the ifconfig calls for eth1 are left out.
  EXPECT_EQ(read_unit("/var/config/interface"), "eth0 192.168.1.1 255.255.255.0\neth1 10.40.0.2 255.255.0.0\n");
}

// ---- host name, name servers, WINS, aliases, default address ---------------------

TEST_F(CfgdNetwork, HostNameRewritesTheLoopbackLine) {
  write_unit("/var/config/hosts", "127.0.0.1\told\tlocalhost loopback\nshort\n192.168.1.9\tprinter\tp\n");
  EXPECT_EQ(call(interface_localhost_handler, "set host hostname gw-7.example"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/hosts"),
            "127.0.0.1\tgw-7.example\tlocalhost loopback\n192.168.1.9\tprinter\tp\n");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{"/bin/hostname gw-7.example"});
  EXPECT_EQ(call(interface_localhost_handler, "get host hostname"), "gw-7.example");

  // With no loopback line the name reads as empty, and the set has to create the line rather than
  // replace a field in it.
  write_unit("/var/config/hosts", "");
  EXPECT_EQ(call(interface_localhost_handler, "get host hostname"), "");
  EXPECT_EQ(call(interface_localhost_handler, "set host hostname unit2"), "SUCCESS");
  EXPECT_EQ(call(interface_localhost_handler, "get host hostname"), "unit2");
}

TEST_F(CfgdNetwork, LanNameServers) {
  EXPECT_EQ(call(interface_nameserver_handler, "set dns nameserver LAN 8.8.8.8 NULL"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/resolv.conf"), "nameserver 8.8.8.8\n");
  EXPECT_EQ(call(interface_nameserver_handler, "set dns nameserver LAN 1.1.1.1 9.9.9.9"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/resolv.conf"), "nameserver 1.1.1.1\nnameserver 9.9.9.9\n");
  EXPECT_EQ(call(interface_nameserver_handler, "get dns nameserver LAN pri_dns"), "1.1.1.1");
  EXPECT_EQ(call(interface_nameserver_handler, "get dns nameserver LAN sec_dns"), "9.9.9.9");
  // An unknown selector answers with an empty string here, the same as a server that is not set,
  // and not with "ERROR".
  EXPECT_EQ(call(interface_nameserver_handler, "get dns nameserver LAN other"), "");
  EXPECT_EQ(call(interface_nameserver_handler, "set dns nameserver LAN NULL NULL"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/resolv.conf"), "");
  EXPECT_EQ(call(interface_nameserver_handler, "get dns nameserver LAN pri_dns"), "");
}

TEST_F(CfgdNetwork, Wan1NameServersRecordTheirOwnLine) {
  // Starts buildrun empty so the exact comparisons below see just this test's line.
  write_unit(kBuildrunFile, "");
  // The form's reply stays "ERROR" while the server is stored.
  EXPECT_EQ(send("set dns nameserver 8.8.4.4"), "ERROR");
  EXPECT_EQ(read_unit(kBuildrunFile), "set dns nameserver WAN1 8.8.4.4 NULL\n");
  EXPECT_EQ(send("set dns nameserver 8.8.8.8"), "ERROR");
  EXPECT_EQ(read_unit(kBuildrunFile), "set dns nameserver WAN1 8.8.4.4 8.8.8.8\n");
  EXPECT_EQ(send("set dns nameserver 1.0.0.1"), "ERROR");
  EXPECT_EQ(read_unit(kBuildrunFile), "set dns nameserver WAN1 8.8.4.4 1.0.0.1\n");
  EXPECT_EQ(read_unit("/var/config/resolv.static"),
            "lanprimary=\nlansecondary=\nwan1primary=8.8.4.4\nwan1secondary=1.0.0.1\n");
  // The recorded line sets both again.
  EXPECT_EQ(send("set dns nameserver WAN1 8.8.4.4 NULL"), "SUCCESS");
  // In the full form NULL clears the secondary, where the short form would have kept it.
  EXPECT_EQ(read_unit("/var/config/resolv.static"),
            "lanprimary=\nlansecondary=\nwan1primary=8.8.4.4\nwan1secondary=\n");
}

TEST_F(CfgdNetwork, AThirdWinsServerIsRefused) {
  struct Step {
    const char* command;
    const char* reply;
    const char* wins_after;
  } steps[] = {
      {"set dns wins 10.0.0.1", "SUCCESS", "10.0.0.1\n"},
      {"set dns wins 10.0.0.2", "SUCCESS", "10.0.0.1\n10.0.0.2\n"},
      {"set dns wins 10.0.0.3", "ERROR:More than 2 wins server entries is not allowed", "10.0.0.1\n10.0.0.2\n"},
      {"set dns wins 10.0.0.2", "SUCCESS", "10.0.0.1\n10.0.0.2\n"},
      {"del dns wins 10.0.0.9", "ERROR", "10.0.0.1\n10.0.0.2\n"},
      {"del dns wins 10.0.0.1", "SUCCESS", "10.0.0.2\n"},
      {"set dns wins 10.0.0.3", "SUCCESS", "10.0.0.2\n10.0.0.3\n"},
  };
  // The steps build on one another in the same root, so their order matters.
  for (const Step& step : steps) {
    EXPECT_EQ(call(interface_wins_server_handler, step.command), step.reply) << step.command;
    EXPECT_EQ(read_unit("/var/config/wins"), step.wins_after) << step.command;
  }
}

TEST_F(CfgdNetwork, AliasesAreNumberedPerDeviceInTheOrderAdded) {
  EXPECT_EQ(call(interface_alias_handler, "set interface alias eth0 10.1.0.1 255.255.0.0"), "SUCCESS");
  EXPECT_EQ(call(interface_alias_handler, "set interface alias eth1 10.2.0.1 255.255.0.0"), "SUCCESS");
  EXPECT_EQ(call(interface_alias_handler, "set interface alias eth0 10.3.0.1 255.255.0.0"), "SUCCESS");
  const char* aliases = "eth0:0:10.1.0.1:255.255.0.0\neth1:0:10.2.0.1:255.255.0.0\neth0:0:10.3.0.1:255.255.0.0\n";
  EXPECT_EQ(read_unit("/var/config/if-aliases"), aliases);
  EXPECT_EQ(read_unit("/var/run/if-aliases"), aliases);
  EXPECT_EQ(tool_calls(), (std::vector<std::string>{
                              "/bin/ifconfig eth0:0 10.1.0.1 netmask 255.255.0.0 up",
                              "/bin/ifconfig eth1:0 10.2.0.1 netmask 255.255.0.0 up",
                              "/bin/ifconfig eth0:1 10.3.0.1 netmask 255.255.0.0 up",
                          }));

  // A LAN change brings the LAN's aliases up again, in the same order.
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 NULL"), "SUCCESS");
  std::vector<std::string> calls = tool_calls();
  // The four calls are eth0 itself, its two aliases and the read of ra0. The eth1 alias is left
  // out.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], "/bin/ifconfig eth0:0 10.1.0.1 netmask 255.255.0.0 up");
  EXPECT_EQ(calls[2], "/bin/ifconfig eth0:1 10.3.0.1 netmask 255.255.0.0 up");

  EXPECT_EQ(call(interface_alias_handler, "del interface alias eth0 10.3.0.1 255.255.0.0"), "SUCCESS");
  // The number is worked out from the line's place before the line is removed; afterwards it could
  // no longer be found.
  EXPECT_EQ(tool_calls(),
            std::vector<std::string>{"/bin/ifconfig eth0:1 10.3.0.1 netmask 255.255.0.0 down"});
  EXPECT_EQ(read_unit("/var/run/if-aliases"), "eth0:0:10.1.0.1:255.255.0.0\neth1:0:10.2.0.1:255.255.0.0\n");
  EXPECT_EQ(call(interface_alias_handler, "del interface alias eth0 10.3.0.1 255.255.0.0"), "ERROR");

  // Without the configured alias file the set is refused before a tool runs, so no alias comes up
  // that is not stored.
  std::filesystem::remove(host("/var/config/if-aliases"));
  EXPECT_EQ(call(interface_alias_handler, "set interface alias eth0 10.4.0.1 255.255.0.0"), "ERROR");
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
}

TEST_F(CfgdNetwork, FactoryDefaultAddress) {
  EXPECT_EQ(call(default_ip_handler, "set default_ip custom 10.0.0.5 255.0.0.0"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/custom_def"), "default_ip=10.0.0.5\nmask=255.0.0.0\n");
  // The get form needs five words as well, so x and y just fill the places. It answers SUCCESS
  // when both keys are present and does not return the values.
  EXPECT_EQ(call(default_ip_handler, "get default_ip custom x y"), "SUCCESS");
  // With another second word the handler answers SUCCESS but writes nothing, as the next line
  // checks.
  EXPECT_EQ(call(default_ip_handler, "set other custom 10.0.0.6 255.0.0.0"), "SUCCESS");
  EXPECT_EQ(read_unit("/var/config/custom_def"), "default_ip=10.0.0.5\nmask=255.0.0.0\n");
  write_unit("/var/config/custom_def", "default_ip=10.0.0.5\n");
  EXPECT_EQ(call(default_ip_handler, "get default_ip custom x y"), "ERROR");
}

// ---- refusals ---------------------------------------------------------------------

TEST_F(CfgdNetwork, WrongCountsVerbsAndFormsAreRefused) {
  struct Case {
    CommandHandler handler;
    const char* command;
  } cases[] = {
      {interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0"},
      {interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 NULL extra"},
      {interface_ipmask_handler, "edit interface LAN 192.168.1.1 255.255.255.0 NULL"},
      {interface_ipmask_handler, "del interface LAN 192.168.1.1 255.255.255.0 NULL"},
      {interface_ipmask_handler, "set interface LAN2 192.168.1.1 255.255.255.0 NULL"},
      {interface_ipmask_handler, "set interface WAN2 192.168.9.1 255.255.255.0 NULL"},
      {interface_ipmask_handler, "set interface WLAN 192.168.9.1 255.255.255.0 NULL"},
      {interface_ipmask_handler, "set interface LAN 192.168.1.256 255.255.255.0 NULL"},
      {interface_ipmask_handler, "set interface LAN 192.168.1.1 255.0.255.0 NULL"},
      {interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 gateway"},
      {interface_ipmask_handler, "get interface LAN"},
      {interface_localhost_handler, "set host hostname"},
      {interface_localhost_handler, "set host hostname a b"},
      {interface_localhost_handler, "set host hostname -x"},
      {interface_localhost_handler, "del host hostname zept"},
      {interface_localhost_handler, "edit host hostname zept"},
      {interface_localhost_handler, "get host hostname extra"},
      {interface_nameserver_handler, "set dns nameserver LAN 8.8.8.8"},
      {interface_nameserver_handler, "set dns nameserver LAN 8.8.8.8 dns.example"},
      {interface_nameserver_handler, "set dns nameserver 8.8.8.8 9.9.9.9"},
      {interface_nameserver_handler, "set dns nameserver WAN1"},
      {interface_nameserver_handler, "set dns nameserver NULL"},
      {interface_nameserver_handler, "del dns nameserver LAN 8.8.8.8 NULL"},
      {interface_wins_server_handler, "set dns wins"},
      {interface_wins_server_handler, "set dns wins 10.0.0.1 10.0.0.2"},
      {interface_wins_server_handler, "set dns wins wins.example"},
      {interface_wins_server_handler, "get dns wins 10.0.0.1"},
      {interface_alias_handler, "set interface alias eth0 10.1.0.1"},
      {interface_alias_handler, "set interface alias eth9 10.1.0.1 255.255.0.0"},
      {interface_alias_handler, "set interface alias eth0:1 10.1.0.1 255.255.0.0"},
      {interface_alias_handler, "edit interface alias eth0 10.1.0.1 255.255.0.0"},
      {default_ip_handler, "set default_ip custom 10.0.0.5"},
      {default_ip_handler, "set default_ip custom 10.0.0.5 255.0.0.0 x"},
      {default_ip_handler, "set default_ip custom 10.0.0.500 255.0.0.0"},
      {default_ip_handler, "del default_ip custom 10.0.0.5 255.0.0.0"},
      {interface_ip_handler, "set interface-routes LAN 192.168.1.1"},
      {interface_ip_handler, "set interface-routes eth0 192.168.1.1 255.255.255.0"},
      {interface_ip_handler, "get interface-routes LAN 192.168.1.1 255.255.255.0"},
      {interface_ip_handler, "set interface-routes LAN 192.168.1.1 24"},
  };
  // Gives the LAN a static route, so a wrongly accepted interface-routes command would show up in
  // the tool log.
  write_unit("/var/config/routes", "static LAN 192.168.1.254\n");
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.handler, c.command), "ERROR") << c.command;
  }
  // Checked once after the whole table: a single accepted command would leave a tool call or a
  // changed file behind.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  EXPECT_EQ(read_unit("/var/config/interface"), "eth0 192.168.1.1 255.255.255.0\neth1 10.10.10.1 255.255.255.0\n");
  EXPECT_EQ(read_unit("/var/config/resolv.static"), "lanprimary=\nlansecondary=\nwan1primary=\nwan1secondary=\n");
  EXPECT_EQ(read_unit("/var/config/wins"), "");
  EXPECT_EQ(read_unit("/var/config/if-aliases"), "");
  EXPECT_EQ(read_unit("/var/config/custom_def"), "default_ip=192.168.1.1\nmask=255.255.255.0\n");
}

TEST_F(CfgdNetwork, ShellWordsRunNothing) {
  // A path on the host, because a shell started by a handler would run there and not inside the
  // unit root.
  std::string canary = host("/var/tmp/canary");
  const std::vector<std::string> bad_words = {
      "1.2.3.4;touch " + canary,   "1.2.3.4|touch " + canary, "`touch " + canary + "`",
      "$(touch " + canary + ")",   "1.2.3.4&&touch " + canary, "1.2.3.4\ntouch " + canary,
      "1.2.3.4'touch " + canary + "'", "eth0\"", "x;y",
  };
  struct Form {
    CommandHandler handler;
    CommandWords words;
    // Counted from zero with the verb as word 0, so 3 in the LAN form is the address.
    size_t position;  // of the word that is replaced
  } forms[] = {
      {interface_ipmask_handler, {"set", "interface", "LAN", "192.168.1.2", "255.255.255.0", "NULL"}, 2},
      {interface_ipmask_handler, {"set", "interface", "LAN", "192.168.1.2", "255.255.255.0", "NULL"}, 3},
      {interface_ipmask_handler, {"set", "interface", "LAN", "192.168.1.2", "255.255.255.0", "NULL"}, 4},
      {interface_ipmask_handler, {"set", "interface", "LAN", "192.168.1.2", "255.255.255.0", "NULL"}, 5},
      {interface_ipmask_handler, {"set", "interface", "WAN1", "10.10.10.2", "255.255.255.0", "NULL"}, 5},
      {interface_localhost_handler, {"set", "host", "hostname", "name"}, 3},
      {interface_alias_handler, {"set", "interface", "alias", "eth0", "10.1.0.1", "255.255.0.0"}, 3},
      {interface_alias_handler, {"set", "interface", "alias", "eth0", "10.1.0.1", "255.255.0.0"}, 4},
      {interface_alias_handler, {"set", "interface", "alias", "eth0", "10.1.0.1", "255.255.0.0"}, 5},
      {interface_alias_handler, {"del", "interface", "alias", "eth0", "10.1.0.1", "255.255.0.0"}, 4},
      {interface_ip_handler, {"set", "interface-routes", "LAN", "192.168.1.1", "255.255.255.0"}, 2},
      {interface_ip_handler, {"set", "interface-routes", "LAN", "192.168.1.1", "255.255.255.0"}, 3},
      {interface_ip_handler, {"del", "interface-routes", "LAN", "192.168.1.1", "255.255.255.0"}, 4},
      {interface_nameserver_handler, {"set", "dns", "nameserver", "LAN", "8.8.8.8", "NULL"}, 4},
      {interface_nameserver_handler, {"set", "dns", "nameserver", "8.8.8.8"}, 3},
      {interface_wins_server_handler, {"set", "dns", "wins", "10.0.0.1"}, 3},
      {default_ip_handler, {"set", "default_ip", "custom", "10.0.0.5", "255.0.0.0"}, 3},
  };
  // Routes and an alias are put in place so the set and del forms have something to act on if a
  // bad word gets through.
  write_unit("/var/config/routes", "static LAN 192.168.1.254\n");
  write_unit("/var/config/if-aliases", "eth0:0:10.1.0.1:255.255.0.0\n");
  std::string config_before;
  for (const char* file : {"/var/config/interface", "/var/config/hosts", "/var/config/if-aliases",
                           "/var/config/resolv.static", "/var/config/wins", "/var/config/custom_def"}) {
    config_before += read_unit(file);
  }
  for (const Form& form : forms) {
    for (const std::string& bad : bad_words) {
      // Works on a copy, so each bad word meets an otherwise valid command and an error can come
      // only from the replaced word.
      CommandWords words = form.words;
      words[form.position] = bad;
      EXPECT_EQ(call(form.handler, words, context), "ERROR") << words[0] << " word " << form.position << ": " << bad;
    }
  }
  EXPECT_FALSE(zept::test::path_exists(canary));
  // The log must stay empty too: a tool started without a shell would leave the canary absent but
  // still get the bad word.
  EXPECT_EQ(tool_calls(), std::vector<std::string>{});
  std::string config_after;
  for (const char* file : {"/var/config/interface", "/var/config/hosts", "/var/config/if-aliases",
                           "/var/config/resolv.static", "/var/config/wins", "/var/config/custom_def"}) {
    config_after += read_unit(file);
  }
  EXPECT_EQ(config_after, config_before);
}

// Here the commands are valid and the bad text comes from stored files, each feeding a different
// tool call: route gateways, alias addresses, the former default gateway and the former LAN
// network. Such lines must not stop the set itself, which still answers SUCCESS.
TEST_F(CfgdNetwork, HostileLinesInTheFilesReachNoTool) {
  write_unit("/var/config/routes", "static LAN 1.2.3.4;reboot\nstatic LAN $(reboot)\n");
  write_unit("/var/config/if-aliases", "eth0:0:1.2.3.4;reboot:255.255.0.0\n");
  write_unit("/var/config/def_gateway", "LAN=1.1.1.1`reboot`\n");
  write_unit("/var/config/networks", "LAN 1.2.3.0;reboot 255.255.255.0\n");
  EXPECT_EQ(call(interface_ipmask_handler, "set interface LAN 192.168.1.1 255.255.255.0 NULL"), "SUCCESS");
  for (const std::string& line : tool_calls()) EXPECT_EQ(line.find("reboot"), std::string::npos) << line;
}

// ---- replay ---------------------------------------------------------------------

TEST_F(CfgdNetwork, BuildrunReplaysTheSameNetworkSettings) {
  // Chosen so that settings are overwritten, added in two steps and removed again. Replaying the
  // commands one by one and replaying the condensed record must end in the same files.
  const char* commands[] = {
      "set interface LAN 172.16.1.1 255.255.0.0 172.16.0.254",
      "set interface WAN1 10.50.0.2 255.255.255.0 NULL",
      "set host hostname gateway-3",
      "set dns nameserver LAN 8.8.8.8 NULL",
      "set dns nameserver LAN 1.1.1.1 1.0.0.1",
      "set dns nameserver 9.9.9.9",
      "set dns nameserver 149.112.112.112",
      "set dns wins 172.16.0.10",
      "set dns wins 172.16.0.11",
      "del dns wins 172.16.0.10",
      "set interface alias eth0 10.1.0.1 255.255.0.0",
      "set interface alias eth0 10.2.0.1 255.255.0.0",
      "del interface alias eth0 10.1.0.1 255.255.0.0",
      "set default_ip custom 10.0.0.5 255.0.0.0",
      "set interface LAN 172.16.1.2 255.255.0.0 NULL",
  };
  const char* files[] = {
      "/var/config/interface",      "/var/config/networks", "/var/config/def_gateway",
      "/var/config/net-ip-details.conf", "/var/config/hosts", "/var/config/resolv.conf",
      "/var/config/resolv.static",  "/var/config/wins",     "/var/config/if-aliases",
      "/var/config/custom_def",     "/var/config/allowed_networks",
  };
  write_unit(kBuildrunFile, "");
  // Replies are ignored on purpose: the short nameserver form answers "ERROR" and is still stored.
  for (const char* command : commands) send(command);
  std::vector<std::string> settings;
  for (const char* file : files) settings.push_back(read_unit(file));
  std::string buildrun = read_unit(kBuildrunFile);
  // A later set takes the place of the earlier line, so the LAN line stays first but holds the
  // last values. A del removes the line it undoes, and the two short nameserver commands become
  // one WAN1 line.
  EXPECT_EQ(buildrun,
            "set interface LAN 172.16.1.2 255.255.0.0 NULL\n"
            "set interface WAN1 10.50.0.2 255.255.255.0 NULL\n"
            "set host hostname gateway-3\n"
            "set dns nameserver LAN 1.1.1.1 1.0.0.1\n"
            "set dns nameserver WAN1 9.9.9.9 149.112.112.112\n"
            "set dns wins 172.16.0.11\n"
            "set interface alias eth0 10.2.0.1 255.255.0.0\n"
            "set default_ip custom 10.0.0.5 255.0.0.0\n");

  // Back to factory files, so the settings compared below can come only from the recorded lines.
  fresh_root();
  write_unit(kBuildrunFile, "");
  for (const std::string& line : lines_of(buildrun)) send(line);
  // The alias file matches although only the second alias is replayed, because the stored number
  // is 0 whatever its place. The default gateway matches because the last LAN set had cleared it.
  for (size_t i = 0; i < std::size(files); ++i) EXPECT_EQ(read_unit(files[i]), settings[i]) << files[i];
  // Replaying the record must reproduce it exactly, so it does not grow or drift over repeated
  // replays.
  EXPECT_EQ(read_unit(kBuildrunFile), buildrun);
}

}  // namespace
}  // namespace zept::cfgd
