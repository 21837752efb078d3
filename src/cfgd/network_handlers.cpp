/*
 * Answers and applies the network commands: interface addresses, host name, name servers, WINS
 * servers, aliases and single routes. The public handlers at the end pick a helper by the verb or
 * do the work themselves, checking the words before they change anything. Settings are kept in
 * files that are read again for each command, so no state is held in memory between calls. A
 * change generally goes to the saved file first and then to the running system, and set_interface
 * also has to take down the old routes before it overwrites the entries describing them.
 */
#include "network_handlers.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "buildrun.h"
#include "cli_common_api.h"
#include "file_write.h"
#include "handler_support.h"
#include "lan_devices.h"
#include "network_files.h"
#include "system_log.h"

namespace zept::cfgd {
namespace {

constexpr const char* kNetworkInUse = "ERROR:Network Already Present with same IP and Mask";
constexpr const char* kTooManyWins = "ERROR:More than 2 wins server entries is not allowed";

bool is_address_or_null(std::string_view word) { return is_null_word(word) || is_ipv4_address(word); }

// ---- interface addresses ------------------------------------------------

std::string query_interface(const CommandWords& words, const UnitModel& model) {
  if (words.size() != 4) return kError;
  // Handled before the device lookup because "default_gw" is not a logical interface name. Here
  // words[3] names the interface whose gateway is wanted, and an interface without one gives an
  // empty answer.
  if (words[2] == "default_gw") {
    std::string gateway;
    cli_get_key_value(kDefGatewayFile, words[3], gateway);
    return gateway;
  }
  auto device = device_of(words[2], model);
  if (!device) return kError;
  if (words[3] == "ipaddress") return cli_get_interface_field(kInterfaceFile, *device, 'i');
  if (words[3] == "mask") return cli_get_interface_field(kInterfaceFile, *device, 'm');
  return kError;
}

// An interface can have two lines in the networks files: "WAN1" for its network and
// "WAN1Interface" for its own address.
bool is_wan_entry(std::string_view entry_name, std::string_view wan) {
  return entry_name == wan || entry_name == std::string(wan) + "Interface";
}

// Another interface, or a host, already holds the network (or the address).
// The WAN lines of a WAN whose address comes from DHCP or PPPoE are not in
// force and are passed over, as are WAN2's on a single-WAN unit.
bool network_in_use(const std::string& name, const std::string& network, const std::string& mask,
                    const std::string& address, const UnitModel& model) {
  std::string own_name = name + "Interface";
  for (const AddressEntry& entry : read_address_entries(kRunNetworksFile)) {
    // The interface's own two lines are skipped, or setting it again to the values it already has
    // would be refused.
    if (entry.name == name || entry.name == own_name) continue;
    if (model.wan_count < 2 && is_wan_entry(entry.name, kWan2)) continue;
    if ((is_wan_entry(entry.name, kWan1) && wan_address_is_dynamic(kWan1)) ||
        (is_wan_entry(entry.name, kWan2) && wan_address_is_dynamic(kWan2))) {
      continue;
    }
    if (same_address(entry.address, network) && same_address(entry.mask, mask)) return true;
    // Lines with the host mask hold single addresses, such as another interface's own one, so this
    // finds an address that is already taken.
    if (same_address(entry.address, address) && same_address(entry.mask, kHostMask)) return true;
  }
  return false;
}

// The web sessions belong to the old network's addresses.
bool end_web_sessions() {
  // The file is emptied, not removed, which drops all the sessions recorded in it at once.
  if (replace_file_whole(kSessionFile, "")) return true;
  log_printf(LOG_ERR, "cannot empty %s: web sessions of the old LAN stay", kSessionFile);
  return false;
}

// The first allowed network is the LAN's; host lines the new LAN covers
// are no longer needed.
bool follow_lan_in_allowed_networks(const std::string& network, const std::string& mask) {
  auto lines = read_unit_lines(kAllowedNetworksFile);
  // Without the file there is no list to keep in step, and that is not a failure.
  if (!lines) return true;
  // The first line is replaced whatever it held, which is why the loop starts at 1. An existing
  // but empty file ends up with just this line.
  std::vector<std::string> rewritten{network + ' ' + mask};
  for (size_t i = 1; i < lines->size(); ++i) {
    std::vector<std::string> words = line_words((*lines)[i]);
    if (words.size() >= 2 && words[1] == kHostMask && network_covers(network, mask, words[0])) continue;
    rewritten.push_back((*lines)[i]);
  }
  return write_unit_lines(kAllowedNetworksFile, rewritten);
}

// Moves an interface to a new address in a fixed order: check everything, take down the old
// routes, write the files, set up the device, add the new routes and finally swap the default
// gateway. Refusals come before the first route or setting is changed, so a refused command leaves
// the interface as it was. From then on failed file writes are collected, not acted on at once.
std::string set_interface(const CommandWords& words, const UnitModel& model) {
  if (words.size() != 6) return kError;
  const std::string& name = words[2];
  const std::string& address = words[3];
  const std::string& mask = words[4];
  auto device = device_of(name, model);
  if (!device || !is_ipv4_address(address) || !is_netmask(mask) || !is_address_or_null(words[5])) {
    return kError;
  }
  // A null word becomes an empty gateway, which is stored as such further down and leaves the
  // interface without a default route.
  std::string gateway = value_or_empty(words[5]);
  std::string network = network_of(address, mask);
  std::string own_name = name + "Interface";
  bool is_lan = name == kLan;
  bool is_wan = name == kWan1 || name == kWan2;
  // Interfaces other than the two WANs count as static. A WAN under DHCP or PPPoE has its settings
  // stored, but its device is not touched.
  bool static_address = !is_wan || !wan_address_is_dynamic(name);

  // network_in_use reads the running copy, so that has to exist before the check.
  ensure_run_networks();
  if (network_in_use(name, network, mask, address, model)) return kNetworkInUse;

  // Both old entries must be read before the stores below replace them, since the routes can be
  // taken down only with the values they were made from.
  auto old_network = find_address_entry(kNetworksFile, name);
  auto old_own = find_address_entry(kNetworksFile, own_name);
  if (old_network) {
    apply_interface_routes(name, old_network->address, old_network->mask, old_own ? old_own->address : "",
                           false);
  }

  // Gathers the result of the file writes without stopping, so the running interface still gets
  // its new address. One failure turns the final reply into an error, although the change is
  // already in force.
  bool written = true;
  if (is_lan) {
    written &= cli_set_key_value(kNetIpDetailsFile, "ip-address", address) == 1;
    written &= cli_set_key_value(kNetIpDetailsFile, "subnet-mask", mask) == 1;
    bool same_network = old_network && same_address(old_network->address, network) &&
                        same_address(old_network->mask, mask);
    if (!same_network) written &= end_web_sessions();
    written &= follow_lan_in_allowed_networks(network, mask);
  }

  written &= store_address_entry(kInterfaceFile, {*device, address, mask});
  // The saved and the running file get the same entries, so later conflict checks see this change
  // without a restart.
  for (const char* networks_file : {kNetworksFile, kRunNetworksFile}) {
    written &= store_address_entry(networks_file, {name, network, mask});
    // The host mask marks this line as a single address, the form network_in_use looks for. It is
    // left out for a dynamic WAN, where the given address is not the one in use.
    if (static_address) written &= store_address_entry(networks_file, {own_name, address, kHostMask});
  }

  if (is_lan) {
    set_up_lan_devices(model, address, mask);
  } else if (is_wan) {
    if (static_address) set_up_static_wan(name, *device, address, mask, gateway);
  } else {
    ifconfig_address(*device, address, mask, true);
  }
  // Comes after the device has its address, because a route through an interface needs the
  // interface to be set up first.
  apply_interface_routes(name, network, mask, address, true);

  std::string old_gateway;
  // Read before the key is overwritten, as the old route is removed by its gateway's address. An
  // empty or unusable value is passed over by the check below.
  cli_get_key_value(kDefGatewayFile, name, old_gateway);
  if (is_ipv4_address(old_gateway)) route_default_gateway(false, old_gateway);
  written &= cli_set_key_value(kDefGatewayFile, name, gateway) == 1;
  if (!gateway.empty()) route_default_gateway(true, gateway);

  if (!written) {
    log_printf(LOG_ERR, "%s set to %s/%s, but a network file could not be written", name.c_str(),
               address.c_str(), mask.c_str());
    return kError;
  }
  return kSuccess;
}

// ---- host name ------------------------------------------------------------

struct HostsLine {
  std::string address;
  std::string name;
  std::string rest;  // what follows the second field
};

HostsLine split_hosts_line(std::string_view line) {
  HostsLine parts;
  // Each call cuts its field off the front of `line`, so the order of the two calls decides which
  // field is which. The min calls turn "not found" into the end of the line and keep substr and
  // remove_prefix in range.
  auto take_field = [&line]() {
    size_t start = std::min(line.find_first_not_of(" \t"), line.size());
    size_t end = std::min(line.find_first_of(" \t", start), line.size());
    std::string field(line.substr(start, end - start));
    line.remove_prefix(end);
    return field;
  };
  parts.address = take_field();
  parts.name = take_field();
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  parts.rest = std::string(line);
  return parts;
}

std::string set_host_name(const CommandWords& words) {
  if (words.size() != 4 || !is_host_name(words[3])) return kError;
  const std::string& name = words[3];
  std::vector<std::string> rewritten;
  bool placed = false;
  for (const std::string& line : read_unit_lines(kHostsFile).value_or(std::vector<std::string>{})) {
    if (line.size() < 10) continue;
    HostsLine parts = split_hosts_line(line);
    if (parts.address != "127.0.0.1") {
      rewritten.push_back(line);
      continue;
    }
    // Just the second field changes; aliases after it are kept, so "localhost" still resolves if
    // it stood there.
    rewritten.push_back("127.0.0.1\t" + name + (parts.rest.empty() ? "" : "\t" + parts.rest));
    placed = true;
  }
  // Without the loopback line the name would be set but never read back.
  if (!placed) rewritten.push_back("127.0.0.1\t" + name + "\tlocalhost");
  // The file comes first: if it cannot be written, the running name stays as it was and both still
  // agree.
  if (!write_unit_lines(kHostsFile, rewritten)) return kError;
  set_system_host_name(name);
  return kSuccess;
}

std::string query_host_name(const CommandWords& words) {
  if (words.size() != 3 || words[2] != "hostname") return kError;
  for (const std::string& line : read_unit_lines(kHostsFile).value_or(std::vector<std::string>{})) {
    HostsLine parts = split_hosts_line(line);
    // The first loopback line decides, in keeping with set_host_name, which puts the name into
    // each one it keeps.
    if (parts.address == "127.0.0.1") return parts.name;
  }
  return "";
}

// ---- name servers -----------------------------------------------------------

std::string stored_value(const char* path, const char* key) {
  std::string value;
  cli_get_key_value(path, key, value);
  return value;
}

// The handler keeps its own buildrun line per side (level 0 in the grammar):
// "set dns nameserver LAN|WAN1 <primary> <secondary>", which, sent again,
// sets the same servers.
bool record_servers(const CommandWords& words, const char* side, const std::string& primary,
                    const std::string& secondary) {
  // An empty server is written as "NULL" so that the line keeps the six words set_servers asks for
  // and each server stays in its position.
  CommandWords line{words[0], words[1], words[2], side, primary.empty() ? "NULL" : primary,
                    secondary.empty() ? "NULL" : secondary};
  if (record_command(line, 4)) return true;
  log_printf(LOG_ERR, "cannot rewrite %s: the %s name servers are not recorded", kBuildrunFile, side);
  return false;
}

std::string set_lan_servers(const CommandWords& words) {
  std::string primary = value_or_empty(words[4]);
  std::string secondary = value_or_empty(words[5]);
  std::string text;
  // With both servers null the text is empty and resolv.conf is emptied, so null words are the way
  // to clear the LAN servers.
  if (!primary.empty()) text += "nameserver " + primary + "\n";
  if (!secondary.empty()) text += "nameserver " + secondary + "\n";
  // The writes stop at the first failure, and nothing is recorded in buildrun then.
  if (!replace_file_whole(kResolvConfFile, text) ||
      cli_set_key_value(kResolvStaticFile, "lanprimary", primary) != 1 ||
      cli_set_key_value(kResolvStaticFile, "lansecondary", secondary) != 1) {
    return kError;
  }
  // A failure to record is logged but does not change the reply, since the servers themselves are
  // already stored.
  record_servers(words, kLan, primary, secondary);
  return kSuccess;
}

// Stores the WAN1 pair in the static file alone; resolv.conf, which set_lan_servers writes, is not
// changed.
std::string set_wan1_servers(const std::string& primary, const std::string& secondary) {
  if (cli_set_key_value(kResolvStaticFile, "wan1primary", primary) != 1 ||
      cli_set_key_value(kResolvStaticFile, "wan1secondary", secondary) != 1) {
    return kError;
  }
  return kSuccess;
}

// Takes two forms, told apart by words[3]: a side name followed by two servers or null words, or a
// single address standing there itself, which is meant for WAN1.
std::string set_servers(const CommandWords& words) {
  const std::string& side = word_at(words, 3);
  if (side == kLan || side == kWan1) {
    if (words.size() != 6 || !is_address_or_null(words[4]) || !is_address_or_null(words[5])) return kError;
    if (side == kLan) return set_lan_servers(words);
    std::string primary = value_or_empty(words[4]);
    std::string secondary = value_or_empty(words[5]);
    std::string reply = set_wan1_servers(primary, secondary);
    if (reply == kSuccess) record_servers(words, kWan1, primary, secondary);
    return reply;
  }
  // One WAN1 server at a time: the primary first, then the secondary.
  if (words.size() != 4 || !is_ipv4_address(side)) return kError;
  // The stored pair decides where the address goes. With no primary it becomes the primary;
  // otherwise it becomes the secondary, replacing one that is already there. A third address sent
  // in a row therefore overwrites the second.
  std::string primary = stored_value(kResolvStaticFile, "wan1primary");
  std::string secondary = stored_value(kResolvStaticFile, "wan1secondary");
  (primary.empty() ? primary : secondary) = side;
  if (set_wan1_servers(primary, secondary) != kSuccess) return kError;
  // Recorded in the six-word form with both servers, so replaying the line does not depend on what
  // was stored before.
  record_servers(words, kWan1, primary, secondary);
  // The settings page takes this form's "ERROR" as its answer.
  return kError;
}

std::string query_servers(const CommandWords& words) {
  // Queries for another side, like unknown field names below, get an empty answer and not an
  // error.
  if (word_at(words, 3) != kLan) return "";
  if (word_at(words, 4) == "pri_dns") return stored_value(kResolvStaticFile, "lanprimary");
  if (word_at(words, 4) == "sec_dns") return stored_value(kResolvStaticFile, "lansecondary");
  return "";
}

// ---- WINS servers and aliases -----------------------------------------------

std::vector<std::string> non_empty(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (!line.empty()) kept.push_back(line);
  }
  return kept;
}

bool is_alias_of(const std::string& line, const std::string& device) {
  // The size test makes the index valid, and the colon ensures that the whole device name matched,
  // not just the start of a longer one.
  return line.size() > device.size() && line.compare(0, device.size(), device) == 0 &&
         line[device.size()] == ':';
}

}  // namespace

std::string interface_ipmask_handler(const CommandWords& words, CfgdContext& context) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get") return query_interface(words, context.model);
  if (verb == "set") return set_interface(words, context.model);
  return kError;
}

std::string interface_localhost_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get") return query_host_name(words);
  if (verb == "set") return set_host_name(words);
  // "edit" or "del" would be recorded as a change that never happened.
  return kError;
}

std::string interface_nameserver_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get") return query_servers(words);
  if (verb == "set") return set_servers(words);
  return kError;
}

std::string interface_wins_server_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if ((verb != "set" && verb != "del") || words.size() != 4 || !is_ipv4_address(words[3])) return kError;
  const std::string& server = words[3];
  auto lines = read_unit_lines(kWinsFile);
  // Deleting from a missing file is an error, while "set" starts with an empty list and creates
  // the file.
  if (!lines && verb == "del") return kError;
  // Empty lines are taken out first, as they would otherwise count towards the limit of two
  // servers.
  std::vector<std::string> servers = non_empty(lines.value_or(std::vector<std::string>{}));
  auto found = std::find(servers.begin(), servers.end(), server);
  if (verb == "set") {
    // Tested before the limit, so sending a stored server again succeeds even when the list is
    // full.
    if (found != servers.end()) return kSuccess;
    if (servers.size() >= 2) return kTooManyWins;
    servers.push_back(server);
  } else {
    if (found == servers.end()) return kError;
    servers.erase(found);
  }
  return write_unit_lines(kWinsFile, servers) ? kSuccess : kError;
}

std::string interface_alias_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if ((verb != "set" && verb != "del") || words.size() != 6) return kError;
  const std::string& device = words[3];
  const std::string& address = words[4];
  const std::string& mask = words[5];
  if (!is_known_device(device) || !is_ipv4_address(address) || !is_netmask(mask)) return kError;
  auto lines = read_unit_lines(kAliasesFile);
  if (!lines) return kError;

  std::string alias = device + ":0:" + address + ":" + mask;
  // The alias's number is its place among the device's aliases, in the
  // order they were added.
  int index = 0;
  auto found = lines->end();
  for (auto line = lines->begin(); line != lines->end(); ++line) {
    if (*line == alias) {
      found = line;
      break;
    }
    // Counts the device's aliases ahead of the one sought. With lines for eth0, eth1 and eth0, the
    // last has index 1, and a new eth0 alias gets 2. The break above keeps the alias from counting
    // itself.
    if (is_alias_of(*line, device)) ++index;
  }
  bool add = verb == "set";
  // Taken before the list changes, because push_back and erase make `found` unusable.
  bool present = found != lines->end();
  if (!add && !present) return kError;
  // The saved file is rewritten just when the list changes. Setting an alias that is already there
  // still goes on to refresh the running copy and the device.
  if (add != present) {
    if (add) {
      lines->push_back(alias);
    } else {
      lines->erase(found);
    }
    if (!write_unit_lines(kAliasesFile, *lines)) return kError;
  }
  if (!write_unit_lines(kRunAliasesFile, *lines)) return kError;
  ifconfig_address(alias_label(device, index), address, mask, add);
  return kSuccess;
}

std::string default_ip_handler(const CommandWords& words, CfgdContext&) {
  if (words.size() != 5) return kError;
  const std::string& verb = words[0];
  // "get" does not return the values: it answers whether both keys can be read.
  if (verb == "get") {
    std::string value;
    return cli_get_key_value(kCustomDefFile, "default_ip", value) == 1 &&
                   cli_get_key_value(kCustomDefFile, "mask", value) == 1
               ? kSuccess
               : kError;
  }
  if (verb != "set") return kError;
  // Another second word is accepted without storing anything, and its remaining words are not
  // checked.
  if (words[1] != "default_ip") return kSuccess;
  if (!is_ipv4_address(words[3]) || !is_netmask(words[4])) return kError;
  // The mask is not written if the address could not be.
  bool written = cli_set_key_value(kCustomDefFile, "default_ip", words[3]) == 1 &&
                 cli_set_key_value(kCustomDefFile, "mask", words[4]) == 1;
  return written ? kSuccess : kError;
}

std::string interface_ip_handler(const CommandWords& words, CfgdContext& context) {
  const std::string& verb = word_at(words, 0);
  if ((verb != "set" && verb != "del") || words.size() != 5) return kError;
  const std::string& name = words[2];
  const std::string& address = words[3];
  const std::string& mask = words[4];
  // The device is looked up just to reject names this model does not have; the routes below are
  // set by logical name.
  if (!device_of(name, context.model) || !is_ipv4_address(address) || !is_netmask(mask)) return kError;
  apply_interface_routes(name, network_of(address, mask), mask, address, verb == "set");
  return kSuccess;
}

}  // namespace zept::cfgd
