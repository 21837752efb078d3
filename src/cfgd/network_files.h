// The network settings files under /var/config (and their copies in
// /var/run) and the address arithmetic the network handlers share.
#pragma once

#include "text_lines.h"
#include "wire/address_table.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cfgd_context.h"

namespace zept::cfgd {

inline constexpr const char* kInterfaceFile = "/var/config/interface";      // device ip mask
inline constexpr const char* kNetworksFile = "/var/config/networks";        // name network mask
inline constexpr const char* kRunNetworksFile = "/var/run/networks";        // its running copy
inline constexpr const char* kDefGatewayFile = "/var/config/def_gateway";   // name=gateway
inline constexpr const char* kNetIpDetailsFile = "/var/config/net-ip-details.conf";
inline constexpr const char* kHostsFile = "/var/config/hosts";
inline constexpr const char* kResolvConfFile = "/var/config/resolv.conf";
inline constexpr const char* kResolvStaticFile = "/var/config/resolv.static";
inline constexpr const char* kWinsFile = "/var/config/wins";
inline constexpr const char* kAliasesFile = "/var/config/if-aliases";
inline constexpr const char* kRunAliasesFile = "/var/run/if-aliases";
inline constexpr const char* kRoutesFile = "/var/config/routes";
inline constexpr const char* kCustomDefFile = "/var/config/custom_def";
inline constexpr const char* kAllowedNetworksFile = "/var/config/allowed_networks";
inline constexpr const char* kSessionFile = "/var/run/.session_file";
inline constexpr const char* kDhcpConfFile = "/var/config/dhcpcd_conf";
inline constexpr const char* kWifiApConfigFile = "/var/config/wifi_ap_config";
inline constexpr const char* kWifiMacFile = "/var/run/wifi-mac";

inline constexpr const char* kHostMask = "255.255.255.255";

// Dotted IPv4 text <-> number (first part in the top byte).
std::optional<uint32_t> parse_ipv4(std::string_view text);
std::string format_ipv4(uint32_t address);

// The network (address AND mask) of an address, dotted; "" unless both are
// dotted addresses.
std::string network_of(std::string_view address, std::string_view mask);

// True when both texts are dotted addresses of the same value ("010.0.0.1"
// and "10.0.0.1" are one address), or, failing that, the same text.
bool same_address(std::string_view a, std::string_view b);

// True when `address` lies in network/mask.
bool network_covers(std::string_view network, std::string_view mask, std::string_view address);

// The line helpers and the address table of the common library.
using zept::AddressEntry;
using zept::read_unit_lines;
using zept::write_unit_lines;
inline std::vector<std::string> line_words(std::string_view line) { return blank_separated_words(line); }
inline std::vector<AddressEntry> read_address_entries(const std::string& path) { return read_address_table(path); }

// The first entry of that name.
std::optional<AddressEntry> find_address_entry(const std::string& path, std::string_view name);

// Puts "name address mask" in place of the first line of that name (later
// ones of the name are dropped) or appends it; other lines stay as they are.
// A missing file is created.
bool store_address_entry(const std::string& path, const AddressEntry& entry);

// Makes /var/run/networks from /var/config/networks when it is missing (a
// unit root fresh from its defaults has none). False when neither exists.
bool ensure_run_networks();

// The logical interfaces and their devices.
inline constexpr const char* kLan = "LAN";
inline constexpr const char* kWan1 = "WAN1";
inline constexpr const char* kWan2 = "WAN2";
inline constexpr const char* kWlan = "WLAN";

// The Wi-Fi side has its own subnet (key wifi-ind-subnet beginning with 'e')
// rather than being bridged into the LAN.
bool wifi_independent_subnet();

// The LAN is the bridge br0 of eth0 and ra0: a Wi-Fi model without the
// independent subnet.
bool lan_is_bridged(const UnitModel& model);

// The device of a logical name on this model ("LAN" -> "eth0" or "br0",
// "WAN1" -> "eth1", "WAN2" -> "eth2" on two-WAN models, "WLAN" -> "ra0" on
// Wi-Fi models with the independent subnet); nullopt for any other name.
std::optional<std::string> device_of(std::string_view logical_name, const UnitModel& model);

// The devices an alias may name.
bool is_known_device(std::string_view device);

// A WAN whose address is not static (DHCP or PPPoE enabled for it).
bool wan_address_is_dynamic(std::string_view logical_name);

}  // namespace zept::cfgd
