// The network and system pages: the lists limited to the model's
// interfaces, the browser's access name and redirect address, and the
// system values read from the kernel and the boot loader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>

#include "page_context.h"
#include "process_unit_root.h"
#include "settings_pages.h"
#include "system_info.h"

namespace zept::pagefill {
namespace {

using test::write_unit;

using Generator = void (*)(const TagTokens&, PageContext&);

// What a test case varies about the unit. render() puts the first two fields into the ModelRecord
// and hands independent_subnet to the PageContext separately. The defaults describe a unit with
// one WAN and no wireless.
struct Model {
  int wans = 1;
  bool wifi = false;
  bool independent_subnet = false;
};

constexpr Model kPlain{};
constexpr Model kTwoWans{2, false, false};
// Wireless alone adds no network of its own: the LAN moves from eth0 to br0 and no WLAN is shown.
// Only with the independent subnet, as in the next model, does ra0 count as WLAN.
constexpr Model kWifiBridged{1, true, false};
constexpr Model kWifiSubnet{1, true, true};

// Fixture for the tests that read files or run tools. Tests set up the unit with write_unit() and
// tool(), then compare what render() returns.
class NetworkPages : public test::UnitRootTest {
 protected:
  // Holds every directory the tests put files into. /var/tmp is there for the call log that the
  // scripts made by tool() append to.
  NetworkPages()
      : UnitRootTest({"/var/config", "/var/run", "/var/run/dhcpc", "/var/upgrade/config", "/var/tmp", "/bin"}) {}

  // Runs one generator and returns the text it wrote. The record and the page are built anew for
  // each call, so no output carries over between calls; only the unit's files do.
  std::string render(Generator generator, TagTokens words, Model model = kPlain) {
    ModelRecord record;
    record.wan_count = static_cast<uint8_t>(model.wans);
    record.wireless = model.wifi ? 1 : 0;
    PageContext page(record, model.independent_subnet);
    // Two filler tokens take the places before the arguments, so the first of `words` reaches the
    // generator at index 2.
    TagTokens tokens{"webscript", "tag"};
    tokens.insert(tokens.end(), words.begin(), words.end());
    generator(tokens, page);
    return page.out;
  }

  // A stand-in tool of the unit: a script that notes its arguments and
  // prints `output`.
  void tool(const std::string& unit_path, const std::string& output) {
    // Each call appends one line to the log, so a call without arguments leaves an empty line. The
    // output sits in single quotes and must contain none itself; printf '%s' passes percent signs
    // and backslashes through unchanged.
    write_unit(unit_path, "#!/bin/sh\necho \"$@\" >> \"$ZEPT_ROOT/var/tmp/calls\"\nprintf '%s' '" + output + "'\n");
    // The file has to be executable, as it is started as a program through its #! line.
    chmod(test::host(unit_path).c_str(), 0755);
  }
};

bool has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

constexpr const char* kNetworks =
    "# name network mask\n"
    "any 0.0.0.0 0.0.0.0\n"
    "LAN 192.168.1.0 255.255.255.0\n"
    "LANInterface 192.168.1.1 255.255.255.255\n"
    "WAN1 10.10.10.0 255.255.255.0\n"
    "WAN1Interface 10.10.10.1 255.255.255.255\n"
    "WAN2 10.20.20.0 255.255.255.0\n"
    "WAN2Interface 10.20.20.1 255.255.255.255\n"
    "WLAN 172.16.0.0 255.255.0.0\n"
    "WLANInterface 172.16.0.1 255.255.255.255\n"
    "office 10.99.0.0 255.255.0.0\n"
    "printer 192.168.1.50 255.255.255.255\n"
    "<b>\"q\" 1.2.3.0 255.255.255.0\n";

// The option names of a list, in order, joined by blanks.
std::string option_names(const std::string& page) {
  std::string names;
  // The value ends at the first double quote, so a name with an unescaped quote would come back
  // cut short. Entities are not decoded: expected names are written in their escaped form.
  std::regex option("<option value=\"([^\"]*)\">");
  for (auto it = std::sregex_iterator(page.begin(), page.end(), option); it != std::sregex_iterator(); ++it) {
    if (!names.empty()) names += ' ';
    names += (*it)[1];
  }
  return names;
}

// WAN2 names need a second WAN and WLAN names the independent subnet, so the bridged model gives
// the same list as the plain one. The "host" filter keeps LANInterface and printer but drops the
// WAN and WLAN interface addresses, although these have a host mask too. "no_any" drops just the
// catch-all.
TEST_F(NetworkPages, NetworkListsFollowTheModelAndTheFilter) {
  write_unit("/var/config/networks", kNetworks);
  struct Case {
    Model model;
    const char* filter;
    const char* names;
  } cases[] = {
      {kPlain, "", "any LAN LANInterface WAN1 WAN1Interface office printer &lt;b&gt;&quot;q&quot;"},
      {kTwoWans, "", "any LAN LANInterface WAN1 WAN1Interface WAN2 WAN2Interface office printer &lt;b&gt;&quot;q&quot;"},
      {kWifiBridged, "", "any LAN LANInterface WAN1 WAN1Interface office printer &lt;b&gt;&quot;q&quot;"},
      {kWifiSubnet, "", "any LAN LANInterface WAN1 WAN1Interface WLAN WLANInterface office printer &lt;b&gt;&quot;q&quot;"},
      {kTwoWans, "host", "LANInterface printer"},
      {kWifiSubnet, "host", "LANInterface printer"},
      {kPlain, "no_any", "LAN LANInterface WAN1 WAN1Interface office printer &lt;b&gt;&quot;q&quot;"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(option_names(render(networklist, {c.filter}, c.model)), c.names) << c.filter;
  }
  // The running copy comes first.
  write_unit("/var/run/networks", "LAN 192.168.7.0 255.255.255.0\n");
  // The running copy replaces the stored table instead of adding to it: of all the names in
  // kNetworks only LAN is left.
  EXPECT_EQ(render(networklist, {}), "<option value=\"LAN\">LAN\n");
  test::fresh_unit_dirs({"/var/config", "/var/run"});
  EXPECT_EQ(render(networklist, {}), "");
}

// Neither the interfaces' networks and addresses nor "any" appear, and the single host printer is
// left out as well, which leaves the two user-defined networks.
TEST_F(NetworkPages, NetworksWithoutInterfaces) {
  write_unit("/var/config/networks", kNetworks);
  // Unlike networklist, this list does not take the running copy: "other" must not turn up in the
  // result.
  write_unit("/var/run/networks", "other 10.1.0.0 255.255.0.0\n");
  EXPECT_EQ(option_names(render(networklist_wointerface, {}, kTwoWans)), "office &lt;b&gt;&quot;q&quot;");
}

// "allowed" and "available" split the networks shown for the model into two lists without overlap.
// On a one-WAN unit WAN2 is in neither, even though admin_networks names it.
TEST_F(NetworkPages, AdministrationNetworks) {
  write_unit("/var/config/networks", kNetworks);
  write_unit("/var/config/admin_networks", "LAN\noffice\nWAN2\n");
  EXPECT_EQ(option_names(render(admin_networks, {"allowed"})), "LAN office");
  // The order is that of the networks table, not of admin_networks: WAN2 stands last in the latter
  // but comes out before office.
  EXPECT_EQ(option_names(render(admin_networks, {"allowed"}, kTwoWans)), "LAN WAN2 office");
  EXPECT_EQ(option_names(render(admin_networks, {"available"})),
            "any LANInterface WAN1 WAN1Interface printer &lt;b&gt;&quot;q&quot;");
  // An argument that is neither of the two words writes nothing.
  EXPECT_EQ(render(admin_networks, {"other"}), "");
  // Without the list every network is available and none allowed.
  test::fresh_unit_dirs({"/var/config"});
  write_unit("/var/config/networks", "LAN 192.168.1.0 255.255.255.0\nWAN1 10.10.10.0 255.255.255.0\n");
  EXPECT_EQ(render(admin_networks, {"allowed"}), "");
  EXPECT_EQ(option_names(render(admin_networks, {"available"})), "LAN WAN1");
}

// The page pairs the n-th option with the n-th array element, so both generators must skip the
// same lines (comment and blank) and keep the same others. The service "odd" has no protocol and
// still takes a place with an empty string; without it, every later protocol would shift by one.
TEST_F(NetworkPages, ServicesAndTheirProtocolsStayInStep) {
  write_unit("/var/config/services", "# name protocol port\nhttp tcp 80\n\nsyslog udp 514\nodd\nx</script> a\"b 1\n");
  EXPECT_EQ(option_names(render(servicelist, {})), "http syslog odd x&lt;/script&gt;");
  // Four services give five elements, as the array ends with an extra empty string. Inside the
  // script a quote is written as \x22, where the option list uses HTML entities.
  EXPECT_EQ(render(service_type_array, {}),
            "var prtocolArr = new Array(\"tcp\",\"udp\",\"\",\"a\\x22b\",\"\");");
  test::fresh_unit_dirs({"/var/config"});
  EXPECT_EQ(render(servicelist, {}), "");
  // Without services the closing empty element remains, so the script still declares its array.
  EXPECT_EQ(render(service_type_array, {}), "var prtocolArr = new Array(\"\");");
}

// Only the nameserver lines yield options, so "search" adds none; the blank line in the wins file
// is skipped too.
TEST_F(NetworkPages, NameServers) {
  write_unit("/var/config/resolv.conf", "nameserver 8.8.8.8\nnameserver 1.1.1.1\nsearch\n");
  write_unit("/var/config/wins", "10.0.0.5\n\n10.0.0.6\n");
  EXPECT_EQ(option_names(render(interface, {"ext_name_server"})), "8.8.8.8 1.1.1.1");
  EXPECT_EQ(option_names(render(interface, {"wins_name_server"})), "10.0.0.5 10.0.0.6");
  EXPECT_EQ(render(interface, {"unknown"}), "");
}

// The stored index is ignored and counted afresh for each device: the second eth0:0 line becomes
// eth0:1, while the eth1 line between them keeps 0. Lines of devices the model lacks are dropped,
// as is the malformed line.
TEST_F(NetworkPages, AliasesAreNumberedPerDeviceAndShownByModel) {
  write_unit("/var/config/if-aliases",
             "eth0:0:192.168.5.1:255.255.255.0\n"
             "eth1:0:10.10.11.1:255.255.255.0\n"
             "eth0:0:192.168.6.1:255.255.255.0\n"
             "eth2:0:10.20.21.1:255.255.255.0\n"
             "ra0:0:172.17.0.1:255.255.0.0\n"
             "broken line\n");
  EXPECT_EQ(render(interface, {"alias"}),
            "<option value=\"eth0:0:192.168.5.1:255.255.255.0\"> eth0 : 0 : 192.168.5.1 : 255.255.255.0\n"
            "<option value=\"eth1:0:10.10.11.1:255.255.255.0\"> eth1 : 0 : 10.10.11.1 : 255.255.255.0\n"
            "<option value=\"eth0:1:192.168.6.1:255.255.255.0\"> eth0 : 1 : 192.168.6.1 : 255.255.255.0\n");
  // The file still says eth0; on a bridged unit the page shows those aliases under br0, with the
  // same numbering.
  EXPECT_EQ(option_names(render(interface, {"alias"}, kWifiBridged)),
            "br0:0:192.168.5.1:255.255.255.0 eth1:0:10.10.11.1:255.255.255.0 br0:1:192.168.6.1:255.255.255.0");
  EXPECT_EQ(option_names(render(interface, {"alias"}, kTwoWans)),
            "eth0:0:192.168.5.1:255.255.255.0 eth1:0:10.10.11.1:255.255.255.0 eth0:1:192.168.6.1:255.255.255.0 "
            "eth2:0:10.20.21.1:255.255.255.0");
  EXPECT_TRUE(has(render(interface, {"alias"}, kWifiSubnet), "ra0:0:172.17.0.1:255.255.0.0"));
  // Fields read from the file are escaped both in the option's value and in its visible text.
  write_unit("/var/config/if-aliases", "eth0:0:<x>:\"y\"\n");
  EXPECT_EQ(render(interface, {"alias"}),
            "<option value=\"eth0:0:&lt;x&gt;:&quot;y&quot;\"> eth0 : 0 : &lt;x&gt; : &quot;y&quot;\n");
}

// The value is the device and the text its role. A WLAN stands between LAN and WAN1, and only the
// LAN's device changes when the unit is bridged.
TEST_F(NetworkPages, InterfaceList) {
  struct Case {
    Model model;
    const char* page;
  } cases[] = {
      {kPlain, "<option value=\"eth0\">LAN\n<option value=\"eth1\">WAN1\n"},
      {kTwoWans, "<option value=\"eth0\">LAN\n<option value=\"eth1\">WAN1\n<option value=\"eth2\">WAN2\n"},
      {kWifiBridged, "<option value=\"br0\">LAN\n<option value=\"eth1\">WAN1\n"},
      {kWifiSubnet, "<option value=\"eth0\">LAN\n<option value=\"ra0\">WLAN\n<option value=\"eth1\">WAN1\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(render(interfacelist, {}, c.model), c.page);
}

// The unit's address settings: the LAN on eth0, WAN1 on eth1.
void write_address_tables() {
  write_unit("/var/config/networks",
             "LAN 192.168.1.0 255.255.255.0\nLANInterface 192.168.1.1 255.255.255.255\n"
             "WAN1 10.10.10.0 255.255.255.0\noffice 10.99.0.7 255.255.0.0\n");
  write_unit("/var/config/interface",
             "eth0 192.168.1.1 255.255.255.0\neth1 10.10.10.1 255.255.255.0\neth2 10.20.20.1 255.255.255.0\n");
}

// With false, both DHCP and PPPoE are "disable" and WAN1 counts as static. With true, DHCP is
// enabled and WAN1 counts as leased, despite the function's name.
void wan1_static(bool dhcp_enabled) {
  write_unit("/var/config/dhcpcd_conf", std::string("WAN1=") + (dhcp_enabled ? "enable" : "disable") + "\n");
  write_unit("/var/config/wan1_pppoe_conf", "pppoe_status=disable\n");
}

TEST_F(NetworkPages, BrowserReachingWan1) {
  write_address_tables();
  // The port after the address is not part of the match or of the redirect address.
  write_unit("/var/run/http_access_ip", "10.10.10.1:443\n");
  wan1_static(false);
  EXPECT_EQ(render(http_access, {}), "WAN1Interface");
  EXPECT_EQ(render(redirect, {"redirectip"}), "10.10.10.1");

  // Named by the networks table while WAN1's device has moved on: a static
  // WAN1 sends the browser to the device's address, a leased one back to
  // where the browser is.
  write_unit("/var/config/networks", "WAN1Interface 10.10.10.1 255.255.255.255\n");
  write_unit("/var/config/interface", "eth0 192.168.1.1 255.255.255.0\neth1 10.10.10.2 255.255.255.0\n");
  EXPECT_EQ(render(http_access, {}), "WAN1Interface");
  EXPECT_EQ(render(redirect, {"redirectip"}), "10.10.10.2");
  wan1_static(true);
  EXPECT_EQ(render(redirect, {"redirectip"}), "10.10.10.1");
  // PPPoE alone is enough to make the address a leased one, even with DHCP disabled.
  write_unit("/var/config/dhcpcd_conf", "WAN1=disable\n");
  write_unit("/var/config/wan1_pppoe_conf", "pppoe_status=enable\n");
  EXPECT_EQ(render(redirect, {"redirectip"}), "10.10.10.1");
  // Missing settings are no "disable".
  test::fresh_unit_dirs({"/var/config"});
  // The browser's address lies in /var/run and outlives the renewal of /var/config, so it is still
  // 10.10.10.1.
  write_unit("/var/config/networks", "WAN1Interface 10.10.10.1 255.255.255.255\n");
  write_unit("/var/config/interface", "eth1 10.10.10.2 255.255.255.0\n");
  EXPECT_EQ(render(redirect, {"redirectip"}), "10.10.10.1");
}

TEST_F(NetworkPages, RedirectReadsTheUpgradesTables) {
  write_address_tables();
  write_unit("/var/run/http_access_ip", "192.168.1.1\n");
  write_unit("/var/upgrade/config/networks", "LANInterface 192.168.1.1 255.255.255.255\n");
  write_unit("/var/upgrade/config/interface", "eth0 192.168.9.1 255.255.255.0\n");
  EXPECT_EQ(render(redirect, {"redirectip"}), "192.168.9.1");
  // The access name comes from the running tables only.
  write_unit("/var/config/interface", "eth9 192.168.1.1 255.255.255.0\n");
  // The upgrade's table now calls the address office, which has no device to look up, so the
  // redirect stays at the browser's address. The access name is still found in
  // /var/config/networks.
  write_unit("/var/upgrade/config/networks", "office 192.168.1.1 255.255.255.255\n");
  EXPECT_EQ(render(http_access, {}), "LANInterface");
  EXPECT_EQ(render(redirect, {"redirectip"}), "192.168.1.1");
}

// An address that belongs to a plain network, or to nothing known, is returned as the redirect
// unchanged; only the access name is empty when nothing matches.
TEST_F(NetworkPages, BrowserReachingANetworkOrTheLan) {
  write_address_tables();
  struct Case {
    const char* browser;
    Model model;
    const char* name;
    const char* redirect;
  } cases[] = {
      {"10.99.0.7", kPlain, "office", "10.99.0.7"},
      {"192.168.1.1", kPlain, "LANInterface", "192.168.1.1"},
      {"172.30.0.9", kPlain, "", "172.30.0.9"},
  };
  for (const Case& c : cases) {
    write_unit("/var/run/http_access_ip", std::string(c.browser) + "\n");
    EXPECT_EQ(render(http_access, {}, c.model), c.name) << c.browser;
    EXPECT_EQ(render(redirect, {"redirectip"}, c.model), c.redirect) << c.browser;
  }
  // A bridged LAN carries its address on br0.
  write_unit("/var/config/interface", "br0 192.168.1.1 255.255.255.0\n");
  write_unit("/var/run/http_access_ip", "192.168.1.1\n");
  EXPECT_EQ(render(http_access, {}, kWifiBridged), "LANInterface");
  EXPECT_EQ(render(redirect, {"redirectip"}, kWifiBridged), "192.168.1.1");
  // ra0 is a WLAN only with the independent subnet.
  write_unit("/var/config/interface", "ra0 172.16.0.1 255.255.0.0\n");
  // This address is in no line of the networks table, so the name can only come from the ra0 line.
  write_unit("/var/run/http_access_ip", "172.16.0.1\n");
  EXPECT_EQ(render(http_access, {}, kWifiSubnet), "WLANInterface");
  EXPECT_EQ(render(redirect, {"redirectip"}, kWifiSubnet), "172.16.0.1");
  EXPECT_EQ(render(http_access, {}, kWifiBridged), "");
}

// The browser's address is in neither table, only in the lease files: IPADDR from DHCP on eth1,
// localip from PPP on eth2. All calls use the one-WAN model, so the WAN2 match does not depend on
// the model's WAN count.
TEST_F(NetworkPages, LeasedWanAddresses) {
  write_address_tables();
  write_unit("/var/run/http_access_ip", "100.64.0.9\n");
  write_unit("/var/run/dhcpc/dhcpcd-eth1.info", "IPADDR=100.64.0.9\n");
  EXPECT_EQ(render(http_access, {}), "WAN1Interface");
  write_unit("/var/run/ppp-eth2.info", "localip=100.64.0.9\n");
  // Both leases hold it: the interface page takes WAN1, the redirect WAN2.
  EXPECT_EQ(render(http_access, {}), "WAN1Interface");
  // With both WAN2 settings at "disable" WAN2 is static, so the redirect gives eth2's address from
  // the interface table, 10.20.20.1.
  write_unit("/var/config/dhcpcd_conf", "WAN1=disable\nWAN2=disable\n");
  write_unit("/var/config/wan2_pppoe_conf", "pppoe_status=disable\n");
  EXPECT_EQ(render(redirect, {"redirectip"}), "10.20.20.1");
  // Only the DHCP lease goes; the PPP file lies directly in /var/run and now decides the name.
  test::fresh_unit_dirs({"/var/run/dhcpc"});
  EXPECT_EQ(render(http_access, {}), "WAN2Interface");
}

// An empty browser address must not equal the empty address of an absent lease, or the page would
// name a WAN nobody reached.
TEST_F(NetworkPages, UnknownBrowserAddressMatchesNoMissingLease) {
  write_address_tables();
  // No http_access_ip, no lease files: nothing to match, nothing written.
  EXPECT_EQ(render(http_access, {}), "");
  EXPECT_EQ(render(redirect, {"redirectip"}), "");
  write_unit("/var/run/http_access_ip", "");
  EXPECT_EQ(render(http_access, {}), "");
  // An address that matches nothing is echoed into the page, so it has to be escaped.
  write_unit("/var/run/http_access_ip", "<script>\"x\n");
  EXPECT_EQ(render(redirect, {"redirectip"}), "&lt;script&gt;&quot;x");
}

TEST_F(NetworkPages, FirmwareUpdateAddress) {
  write_address_tables();
  write_unit("/var/run/o-binimage", "");
  write_unit("/var/run/http_access_ip", "192.168.1.1\n");
  EXPECT_EQ(render(redirect, {"redirectip"}), "192.168.2.1");
  EXPECT_EQ(render(http_access, {}), "LANInterface");
}

TEST_F(NetworkPages, WebServerPortAndRedirectTarget) {
  EXPECT_EQ(render(redirect, {"redirectport"}), "80");
  write_unit("/var/config/boa.conf", "# settings\nPort 8080\nDocumentRoot /var/xscale\n");
  EXPECT_EQ(render(redirect, {"redirectport"}), "8080");
  write_unit("/var/upgrade/config/boa.conf", "Port 8443\n");
  EXPECT_EQ(render(redirect, {"redirectport"}), "8443");
  // The upgrade's file is used even when it has no Port line: the result is the default 80, not
  // the 8080 still set in /var/config/boa.conf.
  write_unit("/var/upgrade/config/boa.conf", "Listen 1\n");
  EXPECT_EQ(render(redirect, {"redirectport"}), "80");
  EXPECT_EQ(render(redirect, {"other"}), "");

  // The words of the tag differ from the keys in the file: redirectip reads ip-address,
  // redirectport reads port and httppage reads page. A key used as the word gives nothing.
  write_unit("/var/run/ip-redirect", "ip-address=10.1.1.1\nport=8080\npage=<a>\"b\".html\n");
  EXPECT_EQ(render(ip_redirect, {"redirectip"}), "10.1.1.1");
  EXPECT_EQ(render(ip_redirect, {"redirectport"}), "8080");
  EXPECT_EQ(render(ip_redirect, {"httppage"}), "&lt;a&gt;&quot;b&quot;.html");
  EXPECT_EQ(render(ip_redirect, {"ip-address"}), "");
}

// The time is passed in and formatted in UTC, so the names do not depend on the host's clock or
// zone. Codes 4 and 8 share a prefix.
TEST(SystemValues, BackupFileName) {
  // 5:06:07 UTC on 9 March 2026.
  EXPECT_EQ(backup_file_name(4, 1773032767), "ZTQUA-OCT-09Mar2026-05-06-07.tar");
  EXPECT_EQ(backup_file_name(8, 1773032767), "ZTQUA-OCT-09Mar2026-05-06-07.tar");
  EXPECT_EQ(backup_file_name(1, 0), "ZTUNO-01Jan1970-00-00-00.tar");
  // One second before the year changes, to catch a day, month or year that is off by one.
  EXPECT_EQ(backup_file_name(1, 1767225599), "ZTUNO-31Dec2025-23-59-59.tar");
}

// After the colon the 1st and 2nd figures are received bytes and packets, the 9th and 10th sent
// bytes and packets. For eth1 that is 123456789, 4567, 987654 and 321. The first figure may follow
// the colon without a blank, and the name must match as a whole: the veth1 line comes first and
// must be passed over.
TEST(SystemValues, InterfaceCounters) {
  const char* net_dev =
      "Inter-|   Receive                                                |  Transmit\n"
      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls "
      "carrier compressed\n"
      "    lo:  1000      10    0    0    0     0          0         0  1000      10    0    0    0     0       0 "
      "         0\n"
      "  veth1: 1 2 0 0 0 0 0 0 3 4 0 0 0 0 0 0\n"
      "  eth1:123456789 4567 0 0 0 0 0 0 987654 321 0 0 0 0 0 0\n"
      "  eth2: 5 6\n";
  std::optional<InterfaceCounters> eth1 = interface_counters(net_dev, "eth1");
  // Stops the test here on failure, since the lines below dereference the optional.
  ASSERT_TRUE(eth1);
  EXPECT_EQ(eth1->received_packets, "4567");
  EXPECT_EQ(eth1->sent_packets, "321");
  EXPECT_EQ(eth1->received_bytes, "123456789");
  EXPECT_EQ(eth1->sent_bytes, "987654");
  EXPECT_FALSE(interface_counters(net_dev, "eth0"));  // "veth1" is no eth1 and no eth0
  EXPECT_FALSE(interface_counters(net_dev, "eth2"));  // cut short
  EXPECT_FALSE(interface_counters("", "eth1"));
}

TEST(SystemValues, UptimeAndMemory) {
  // 93784 is 86400 + 2 * 3600 + 3 * 60 + 4, hence 1 day, 2 hours, 3 minutes, 4 seconds. Fractions
  // are cut, not rounded: 59.99 stays 59. Empty, non-numeric and negative input gives an empty
  // text.
  struct Case {
    const char* proc;
    const char* text;
  } cases[] = {
      {"93784.55 180000.10\n", "1 Days, 2 Hours, 3 Minutes, 4 Seconds\n"},
      {"59.99 1.0\n", "0 Days, 0 Hours, 0 Minutes, 59 Seconds\n"},
      {"", ""},
      {"garbage\n", ""},
      {"-5.0 1\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(uptime_text(c.proc), c.text) << c.proc;

  const char* modern = "MemTotal:       16326428 kB\nMemFree:         1234567 kB\nMemAvailable:   9 kB\n";
  // The first two lines are taken, each ended by <br>; MemAvailable on the third is left out.
  EXPECT_EQ(memory_lines(modern), "MemTotal:       16326428 kB<br>MemFree:         1234567 kB<br>");
  EXPECT_EQ(free_memory_words(modern), "MemFree:<br>1234567<br>kB<br>");
  const char* older =
      "        total:    used:    free:  shared: buffers:  cached:\n"
      "Mem:  30015488 17555456 12460032        0  2121728  8675328\nMemTotal: 29312 kB\nMemFree: 12168 kB\n";
  // The words come from the second line whatever its label: MemFree in the modern layout, the Mem:
  // totals in the older one, where the later MemFree line is not looked for.
  EXPECT_EQ(free_memory_words(older), "Mem:<br>30015488<br>17555456<br>12460032<br>0<br>2121728<br>8675328<br>");
  EXPECT_EQ(memory_lines(""), "");
}

// A recognized model wins and only its first word is shown, so "ZTQUA-X 4" loses its 4. For
// ZT-UNOX the boot loader's name is shown, except for AUTO, NQRVPN-1 or an empty name: there code
// 4 shows ZTQUA-X and code 1 ZTOCT-X.
TEST(SystemValues, ShownModelNumber) {
  struct Case {
    const char* model;
    const char* boot;
    int code;
    const char* shown;
  } cases[] = {
      {"ZTQUA-X 4", "NQB20", 1, "ZTQUA-X"},
      {"ZTOCT-X", "NQB20", 1, "ZTOCT-X"},
      {"ZT-UNOX", "NQB20", 1, "NQB20"},
      {"ZT-UNOX", "AUTO", 4, "ZTQUA-X"},
      {"ZT-UNOX", "NQRVPN-1", 1, "ZTOCT-X"},
      {"ZT-UNOX", "", 4, "ZTQUA-X"},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_model_number(c.model, c.boot, c.code), c.shown) << c.model;
}

TEST_F(NetworkPages, SystemInfoFromTheUnitsTools) {
  tool("/bin/date", "Mon Mar  9 05:06:07 UTC 2026\n");
  tool("/bin/redboot_config",
       "npe_eth0_esa=00:1A:2B:3C:4D:01\nnpe_eth1_esa=00:1A:2B:3C:4D:02\nnpe_eth2_esa=<b>\n");
  write_unit("/var/config/version", "Product : SMS Gateway\nVersion : 2.1.0 (build 214)\n");
  write_unit("/var/run/wifi-mac", "wifi-mac=00:0C:43:30:52:77\n");

  EXPECT_EQ(render(system_info, {"date_and_time"}), "Mon Mar  9 05:06:07 UTC 2026\n");
  // Only the number after "Version :" is shown, without the build in brackets.
  EXPECT_EQ(render(system_info, {"product_version"}), "2.1.0");
  EXPECT_EQ(render(system_info, {"lan_mac_addr"}), "00:1A:2B:3C:4D:01");
  EXPECT_EQ(render(system_info, {"wan1_mac_addr"}), "00:1A:2B:3C:4D:02");
  // The LAN and WAN1 items are bare addresses, while WAN2 and WLAN are whole table rows, so a unit
  // without that interface shows no row at all.
  EXPECT_EQ(render(system_info, {"wan2_mac_addr"}), "");
  EXPECT_EQ(render(system_info, {"wan2_mac_addr"}, kTwoWans),
            "<tr><td class=\"normal\">WAN2 MAC Address</td><td class=\"normal\">&lt;b&gt;</td></tr>\n");
  EXPECT_EQ(render(system_info, {"wlan_mac_addr"}), "");
  EXPECT_TRUE(has(render(system_info, {"wlan_mac_addr"}, kWifiBridged), "00:0C:43:30:52:77"));
  EXPECT_EQ(render(system_info, {"nothing"}), "");
  // Fixed arguments only.
  EXPECT_EQ(test::read_unit("/var/tmp/calls"), "\n-s\n-s\n-s\n");

  std::string single = render(product_info, {});
  EXPECT_TRUE(has(single, "Product Information Page"));
  // The model number on this page follows the WAN count: the same files and tools give NQA10 here
  // and NQB20 for two WANs below.
  EXPECT_TRUE(has(single, "Model Number</td><td class=\"normal\">NQA10"));
  EXPECT_TRUE(has(single, "Firmware Version</td><td class=\"normal\">2.1.0"));
  EXPECT_TRUE(has(single, "LAN MAC Address</td><td class=\"normal\">00:1A:2B:3C:4D:01"));
  EXPECT_TRUE(has(single, "WAN1 MAC Address</td><td class=\"normal\">00:1A:2B:3C:4D:02"));
  EXPECT_FALSE(has(single, "WAN2"));
  std::string two = render(product_info, {}, kTwoWans);
  EXPECT_TRUE(has(two, "Model Number</td><td class=\"normal\">NQB20"));
  EXPECT_TRUE(has(two, "WAN2 MAC Address</td><td class=\"normal\">&lt;b&gt;"));
}

TEST_F(NetworkPages, ProductModelNumber) {
  tool("/bin/redboot_config", "NQB20\n");
  EXPECT_EQ(render(system_info, {"product_model_no"}), "NQB20");
  EXPECT_EQ(test::read_unit("/var/tmp/calls"), "-r -n model_number\n");
  // With this file in place the answer no longer comes from the tool, and the unchanged log below
  // proves that the tool was not started again.
  write_unit("/var/run/model-no", "ZTQUA-X\n");
  EXPECT_EQ(render(system_info, {"product_model_no"}), "ZTQUA-X");
  // The unit's identifier tells: the boot loader is not asked.
  EXPECT_EQ(test::read_unit("/var/tmp/calls"), "-r -n model_number\n");
}

TEST_F(NetworkPages, MissingToolsAndFilesWriteNothing) {
  for (const char* item : {"date_and_time", "product_version", "lan_mac_addr", "wan1_mac_addr"}) {
    EXPECT_EQ(render(system_info, {item}), "") << item;
  }
  // The row depends on the model alone, so it is written with an empty cell when the address file
  // is absent.
  EXPECT_EQ(render(system_info, {"wlan_mac_addr"}, kWifiBridged),
            "<tr><td class=\"normal\">WLAN MAC Address</td><td class=\"normal\"></td></tr>\n");
  // With neither a model file nor a boot loader tool, the number falls back to ZTOCT-X.
  EXPECT_EQ(render(system_info, {"product_model_no"}), "ZTOCT-X");
}

TEST_F(NetworkPages, KernelValuesOfThisHost) {
  // The kernel's own files: the form, whatever the figures.
  EXPECT_TRUE(std::regex_match(render(system_info, {"uptime"}),
                               std::regex("[0-9]+ Days, [0-9]+ Hours, [0-9]+ Minutes, [0-9]+ Seconds\n")));
  EXPECT_TRUE(has(render(system_info, {"mem_info"}), "MemTotal:"));
  std::string single = render(interface_info, {});
  // Each row takes seven line ends: its opening tag, five cells and the row's end. The same count
  // is expected whatever interfaces the host has.
  EXPECT_EQ(std::count(single.begin(), single.end(), '\n'), 2 * 7);  // two rows of a label and four cells
  EXPECT_TRUE(has(single, "<tr bgcolor=\"#EEEEEE\">\n<td class=\"normal\">LAN</td>"));
  EXPECT_TRUE(has(single, "<tr bgcolor=\"#FFFFFF\">\n<td class=\"normal\">WAN1</td>"));
  std::string two = render(interface_info, {}, kTwoWans);
  // Row colours alternate, so the third row has the first one's colour again.
  EXPECT_TRUE(has(two, "<tr bgcolor=\"#EEEEEE\">\n<td class=\"normal\">WAN2</td>"));
}

TEST_F(NetworkPages, BackupNameOfThisUnit) {
  // The generator uses the current time, so only the pattern can be checked. Without a model file
  // the prefix is ZTUNO.
  EXPECT_TRUE(std::regex_match(render(confFileName, {}),
                               std::regex("ZTUNO-[0-9]{2}[A-Z][a-z]{2}[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}\\.tar")));
  write_unit("/var/run/model-no", "ZTOCT-X\n");
  // Searching backwards from position 0 can only match at the start, which makes this a prefix
  // test.
  EXPECT_EQ(render(confFileName, {}).rfind("ZTQUA-OCT-", 0), 0u);
}

}  // namespace
}  // namespace zept::pagefill
