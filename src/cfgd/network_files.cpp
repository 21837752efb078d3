/*
 * Does the IPv4 arithmetic and the reading and rewriting of settings files on which the network
 * handlers build. Addresses are turned into 32-bit numbers for masking and comparing, and back
 * into dotted text for storing. Table updates read a whole file, change the lines of one name and
 * write the whole file again. The remaining functions derive an interface's device and address
 * mode from the unit model and the settings, which are read afresh on each call.
 */
#include "network_files.h"

#include <fstream>

#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "unit_path.h"

namespace zept::cfgd {

std::optional<uint32_t> parse_ipv4(std::string_view text) {
  if (!is_ipv4_address(text)) return std::nullopt;
  uint32_t value = 0;
  uint32_t part = 0;
  for (char c : text) {
    if (c == '.') {
      value = (value << 8) | part;
      part = 0;
    } else {
      part = part * 10 + static_cast<uint32_t>(c - '0');
    }
  }
  return (value << 8) | part;
}

std::string format_ipv4(uint32_t address) {
  return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.' +
         std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

std::string network_of(std::string_view address, std::string_view mask) {
  auto a = parse_ipv4(address);
  auto m = parse_ipv4(mask);
  if (!a || !m) return "";
  return format_ipv4(*a & *m);
}

bool same_address(std::string_view a, std::string_view b) {
  auto x = parse_ipv4(a);
  auto y = parse_ipv4(b);
  if (x && y) return *x == *y;
  return a == b;
}

bool network_covers(std::string_view network, std::string_view mask, std::string_view address) {
  auto n = parse_ipv4(network);
  auto m = parse_ipv4(mask);
  auto a = parse_ipv4(address);
  // Both sides are masked, so `network` may also be given as a host address inside the network.
  // Text that does not parse gives false.
  return n && m && a && (*a & *m) == (*n & *m);
}

std::optional<AddressEntry> find_address_entry(const std::string& path, std::string_view name) {
  for (AddressEntry& entry : read_address_entries(path)) {
    // Moving out is fine because the table is a temporary that ends with this loop.
    if (entry.name == name) return std::move(entry);
  }
  return std::nullopt;
}

bool store_address_entry(const std::string& path, const AddressEntry& entry) {
  std::vector<std::string> lines = read_unit_lines(path).value_or(std::vector<std::string>{});
  std::string new_line = encode_address_entry(entry);
  std::vector<std::string> rewritten;
  bool placed = false;
  for (const std::string& line : lines) {
    std::vector<std::string> words = line_words(line);
    // Comments and blank lines do not count as entries, so they are copied through in their
    // places.
    bool of_name = !line.empty() && line[0] != '#' && !words.empty() && words[0] == entry.name;
    if (!of_name) {
      rewritten.push_back(line);
    } else if (!placed) {
      rewritten.push_back(new_line);
      placed = true;
    }
  }
  // Reached unplaced when the name is new or the file was missing, so the entry goes at the end.
  if (!placed) rewritten.push_back(new_line);
  return write_unit_lines(path, rewritten);
}

bool ensure_run_networks() {
  // An existing running copy is left alone, since it may already differ from the saved file.
  if (read_unit_lines(kRunNetworksFile)) return true;
  auto lines = read_unit_lines(kNetworksFile);
  return lines && write_unit_lines(kRunNetworksFile, *lines);
}

bool wifi_independent_subnet() {
  std::string value;
  return cli_get_key_value(kWifiApConfigFile, "wifi-ind-subnet", value) == 1 && !value.empty() &&
         value[0] == 'e';
}

bool lan_is_bridged(const UnitModel& model) { return model.wireless_bridge && !wifi_independent_subnet(); }

std::optional<std::string> device_of(std::string_view logical_name, const UnitModel& model) {
  // On a bridged model eth0 is a member of br0, so the LAN address belongs on the bridge. WLAN
  // then has no device of its own here and falls through to nullopt.
  if (logical_name == kLan) return lan_is_bridged(model) ? "br0" : "eth0";
  if (logical_name == kWan1) return "eth1";
  if (logical_name == kWan2 && model.wan_count >= 2) return "eth2";
  if (logical_name == kWlan && model.wireless_bridge && wifi_independent_subnet()) return "ra0";
  return std::nullopt;
}

bool is_known_device(std::string_view device) {
  return is_one_of(device, {"eth0", "eth1", "eth2", "ra0", "br0"});
}

bool wan_address_is_dynamic(std::string_view logical_name) {
  std::string dhcp;
  std::string pppoe;
  // Names other than WAN2 read the WAN1 file, so callers should pass one of the two WAN names.
  std::string pppoe_file = logical_name == kWan2 ? "/var/config/wan2_pppoe_conf" : "/var/config/wan1_pppoe_conf";
  cli_get_key_value(kDhcpConfFile, std::string(logical_name), dhcp);
  cli_get_key_value(pppoe_file, "pppoe_status", pppoe);
  // Either setting is enough. A missing value is not "enable" and therefore counts as static.
  return dhcp == "enable" || pppoe == "enable";
}

}  // namespace zept::cfgd
