// Where the browser reached the unit, and where it is to reach it after a
// change of the address settings: the browser's address (written by the web
// server) looked up in the networks and interface tables and the WAN
// address leases.
#include <unistd.h>

#include "page_output.h"
#include "settings_pages.h"
#include "settings_support.h"
#include "unit_path.h"

namespace zept::pagefill {
namespace {

// The address a unit takes while its firmware is being written.
constexpr const char* kFirmwareUpdateAddress = "192.168.2.1";
constexpr size_t kBrowserAddressLimit = 127;

// The first line of /var/run/http_access_ip, cut at its first ":".
std::string browser_address() {
  std::optional<std::vector<std::string>> lines = read_unit_lines("/var/run/http_access_ip");
  if (!lines || lines->empty()) return "";
  std::string address = lines->front().substr(0, kBrowserAddressLimit);
  address = address.substr(0, address.find(':'));
  std::vector<std::string> words = blank_words(address);
  return words.size() == 1 ? words[0] : address;
}

// The address a WAN device holds from DHCP or PPPoE.
bool is_leased_address(const std::string& address, const std::string& device) {
  return address == key_value("/var/run/dhcpc/dhcpcd-" + device + ".info", "IPADDR") ||
         address == key_value("/var/run/ppp-" + device + ".info", "localip");
}

std::string address_of(const std::vector<AddressEntry>& interfaces, std::string_view device) {
  for (const AddressEntry& entry : interfaces) {
    if (entry.name == device) return entry.address;
  }
  return "";
}

struct AccessTables {
  std::string networks;
  std::string interfaces;
};

// The new settings, while an upgrade holds them, else the running ones.
AccessTables redirect_tables() {
  return {first_existing({"/var/upgrade/config/networks", "/var/config/networks"}),
          first_existing({"/var/upgrade/config/interface", "/var/config/interface"})};
}

enum class LeaseOrder { wan2_last_wins, wan1_first };

// The network or interface name by which the browser at `address` reached
// the unit; "" when none is known. The LAN is eth0 (or its bridge br0),
// WAN1 eth1, WAN2 eth2.
std::string access_name(const PageContext& page, const std::string& address, const AccessTables& tables,
                        LeaseOrder order) {
  // A browser of unknown address matches nothing, not even a missing lease.
  if (address.empty()) return "";
  std::string name;
  for (const AddressEntry& network : read_address_table(tables.networks)) {
    if (network.address == address) {
      name = network.name;
      break;
    }
  }
  for (const AddressEntry& entry : read_address_table(tables.interfaces)) {
    if (entry.address != address) continue;
    if (entry.name == "eth0" || entry.name == "br0") {
      name = "LANInterface";
    } else if (entry.name == "eth1") {
      name = "WAN1Interface";
    } else if (entry.name == "eth2") {
      name = "WAN2Interface";
    } else if (entry.name == "ra0" && has_wlan(page)) {
      name = "WLANInterface";
    }
    break;
  }
  if (!name.empty()) return name;
  bool wan1 = is_leased_address(address, "eth1");
  if (wan1 && order == LeaseOrder::wan1_first) return "WAN1Interface";
  if (is_leased_address(address, "eth2")) return "WAN2Interface";
  return wan1 ? "WAN1Interface" : "";
}

// A WAN's own address is where to go only when it is static.
bool wan_is_static(const std::string& logical_name, const std::string& pppoe_file) {
  return key_value("/var/config/dhcpcd_conf", logical_name) == "disable" &&
         key_value(pppoe_file, "pppoe_status") == "disable";
}

std::string redirect_address(const PageContext& page) {
  if (access(unit_path("/var/run/o-binimage").c_str(), F_OK) == 0) return kFirmwareUpdateAddress;
  std::string browser = browser_address();
  AccessTables tables = redirect_tables();
  std::string name = access_name(page, browser, tables, LeaseOrder::wan2_last_wins);
  std::vector<AddressEntry> interfaces = read_address_table(tables.interfaces);
  if (name == "LANInterface") return address_of(interfaces, lan_device(page));
  if (name == "WLANInterface") return address_of(interfaces, "ra0");
  if (name == "WAN1Interface" && wan_is_static("WAN1", "/var/config/wan1_pppoe_conf")) {
    return address_of(interfaces, "eth1");
  }
  if (name == "WAN2Interface" && wan_is_static("WAN2", "/var/config/wan2_pppoe_conf")) {
    return address_of(interfaces, "eth2");
  }
  return browser;
}

// The web server's port: the value after "Port ".
std::string web_server_port() {
  std::string path = first_existing({"/var/upgrade/config/boa.conf", "/var/config/boa.conf"});
  for (const std::string& line : read_unit_lines(path).value_or(std::vector<std::string>{})) {
    if (line.rfind("Port ", 0) != 0) continue;
    std::vector<std::string> words = blank_words(std::string_view(line).substr(5));
    if (!words.empty()) return words.front();
  }
  return "80";
}

}  // namespace

void redirect(const TagTokens& tokens, PageContext& page) {
  const std::string& what = token_at(tokens, 2);
  if (what == "redirectport") {
    page.out += html_escape(web_server_port());
  } else if (what == "redirectip") {
    page.out += html_escape(redirect_address(page));
  }
}

void ip_redirect(const TagTokens& tokens, PageContext& page) {
  const std::string& what = token_at(tokens, 2);
  std::string key;
  if (what == "redirectip") {
    key = "ip-address";
  } else if (what == "redirectport") {
    key = "port";
  } else if (what == "httppage") {
    key = "page";
  } else {
    return;
  }
  page.out += html_escape(key_value("/var/run/ip-redirect", key));
}

void http_access(const TagTokens&, PageContext& page) {
  page.out += html_escape(access_name(page, browser_address(), {"/var/config/networks", "/var/config/interface"},
                                      LeaseOrder::wan1_first));
}

}  // namespace zept::pagefill
