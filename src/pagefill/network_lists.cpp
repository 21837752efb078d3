// The option lists of the network pages: networks, services, name servers,
// aliases and interfaces, each limited to the interfaces this model has.
#include <algorithm>
#include <map>

#include "page_output.h"
#include "settings_pages.h"
#include "settings_support.h"

namespace zept::pagefill {
namespace {

// An entry with this mask covers one address. networklist with "host" keeps such entries, while
// networklist_wointerface leaves them out.
constexpr const char* kHostMask = "255.255.255.255";

// Matches by prefix, so "WAN1Interface" counts through "WAN1". substr clamps to the name's length,
// so a name shorter than the prefix simply compares unequal.
bool is_wan_or_wlan_entry(std::string_view name) {
  for (std::string_view prefix : {"WAN1", "WAN2", "WLAN"}) {
    if (name.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

// The settings lines of a file: comments and blank lines left out.
std::vector<std::string> setting_lines(const std::string& path) {
  std::vector<std::string> lines;
  // A file that cannot be read counts as an empty one, so the lists built from it come out empty.
  // value_or returns its own vector, which the loop keeps alive, so the lines can be moved out of
  // it.
  for (std::string& line : read_unit_lines(path).value_or(std::vector<std::string>{})) {
    // servicelist and the "wins_name_server" list take the first word of a line without checking
    // that there is one, so they depend on blank lines being dropped here.
    if (!is_comment_or_blank(line)) lines.push_back(std::move(line));
  }
  return lines;
}

// Empty fields are kept so that positions stay fixed: "a::b" gives "a", "" and "b". Even an empty
// line gives one empty field, so the result has at least one element.
std::vector<std::string> split_at_colons(std::string_view line) {
  std::vector<std::string> fields;
  while (true) {
    size_t end = line.find(':');
    fields.emplace_back(line.substr(0, end));
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return fields;
}

void alias_options(PageContext& page) {
  std::map<std::string, int> aliases_of_device;
  for (const std::string& line : setting_lines("/var/config/if-aliases")) {
    std::vector<std::string> fields = split_at_colons(line);
    // Fields 2 and 3 are read below. A shorter line is skipped before the count, so it does not
    // use up an alias number.
    if (fields.size() < 4) continue;
    const std::string& device = fields[0];
    // The alias number is its place among its device's aliases, as the
    // device labels them (eth0:0, eth0:1, ...).
    int number = aliases_of_device[device]++;
    std::string shown;
    // Both LAN names are shown as the device that lan_device gives. eth2 and ra0 pass only when
    // the model has them, and other devices get no option.
    if (device == "eth0" || device == "br0") {
      shown = lan_device(page);
    } else if (device == "eth1" || (device == "eth2" && has_wan2(page)) || (device == "ra0" && has_wlan(page))) {
      shown = device;
    } else {
      continue;
    }
    std::string n = std::to_string(number);
    std::string shown_html = html_escape(shown);
    std::string address = html_escape(fields[2]);
    std::string mask = html_escape(fields[3]);
    // The value packs device, number, address and mask with colons. The first line "eth1:x:A:M"
    // gives the value "eth1:0:A:M"; field 1 is not used. The parts are already escaped here, since
    // they go straight into the markup.
    page.out += "<option value=\"" + shown_html + ":" + n + ":" + address + ":" + mask + "\"> " + shown_html +
                " : " + n + " : " + address + " : " + mask + "\n";
  }
}

}  // namespace

// Token 2 narrows the list. With neither "host" nor "no_any", including when the token is missing,
// each network that the model has is printed.
void networklist(const TagTokens& tokens, PageContext& page) {
  const std::string& filter = token_at(tokens, 2);
  for (const AddressEntry& network : read_running_networks()) {
    if (!network_exists_on_model(network.name, page)) continue;
    // "host" keeps an entry only if it passes both tests: a single-address mask, and a name that
    // does not begin with a WAN or WLAN prefix.
    if (filter == "host" && (is_wan_or_wlan_entry(network.name) || network.mask != kHostMask)) continue;
    if (filter == "no_any" && network.name == "any") continue;
    print_option(page.out, network.name, network.name);
  }
}

// Reads the configured table rather than the running networks, and does not ask whether the model
// has the network.
void networklist_wointerface(const TagTokens&, PageContext& page) {
  static const std::string_view kInterfaceNames[] = {"any",  "LAN",           "LANInterface",
                                                     "WAN1", "WAN1Interface", "WAN2",
                                                     "WAN2Interface", "WLAN", "WLANInterface"};
  for (const AddressEntry& network : read_address_table("/var/config/networks")) {
    // This compares whole names, unlike is_wan_or_wlan_entry: "WAN1" is dropped here, but a
    // network called "WAN1office" stays.
    if (std::find(std::begin(kInterfaceNames), std::end(kInterfaceNames), network.name) !=
        std::end(kInterfaceNames))
      continue;
    if (network.mask == kHostMask) continue;
    print_option(page.out, network.name, network.name);
  }
}

// The two kinds split the same networks between them: one the model has appears under "allowed" or
// "available", not both. Another kind prints nothing.
void admin_networks(const TagTokens& tokens, PageContext& page) {
  const std::string& kind = token_at(tokens, 2);
  if (kind != "allowed" && kind != "available") return;
  std::optional<std::vector<std::string>> listed = read_unit_lines("/var/config/admin_networks");
  auto is_listed = [&listed](const std::string& name) {
    // With no readable file nothing counts as listed, so "allowed" is empty and "available" shows
    // all the model's networks.
    if (!listed) return false;
    return std::any_of(listed->begin(), listed->end(),
                       [&name](const std::string& line) {
                         std::vector<std::string> words = blank_words(line);
                         return !words.empty() && words[0] == name;
                       });
  };
  for (const AddressEntry& network : read_running_networks()) {
    if (!network_exists_on_model(network.name, page)) continue;
    // Skips when the two truths differ: a listed network under "available", or an unlisted one
    // under "allowed".
    if (is_listed(network.name) != (kind == "allowed")) continue;
    print_option(page.out, network.name, network.name);
  }
}

void servicelist(const TagTokens&, PageContext& page) {
  for (const std::string& line : setting_lines("/var/config/services")) {
    std::string name = blank_words(line).front();
    print_option(page.out, name, name);
  }
}

void service_type_array(const TagTokens&, PageContext& page) {
  // One entry per service of servicelist, so that the two stay in step.
  page.out += "var prtocolArr = new Array(";
  for (const std::string& line : setting_lines("/var/config/services")) {
    std::vector<std::string> words = blank_words(line);
    // A service without a second word still adds an empty entry. Leaving it out would shift the
    // later entries away from their places in servicelist.
    page.out += "\"" + script_string_escape(words.size() > 1 ? words[1] : "") + "\",";
  }
  // Each entry above ends in a comma, so this empty string closes the list. Types tcp and udp give
  // new Array("tcp","udp",""), one element more than there are services.
  page.out += "\"\");";
}

void interface(const TagTokens& tokens, PageContext& page) {
  const std::string& what = token_at(tokens, 2);
  if (what == "ext_name_server") {
    for (const std::string& line : setting_lines("/var/config/resolv.conf")) {
      std::vector<std::string> words = blank_words(line);
      // The value is the second word, after the keyword; the keyword itself is not checked. A line
      // with a single word is skipped.
      if (words.size() >= 2) print_option(page.out, words[1], words[1]);
    }
  } else if (what == "wins_name_server") {
    for (const std::string& line : setting_lines("/var/config/wins")) {
      std::vector<std::string> words = blank_words(line);
      print_option(page.out, words.front(), words.front());
    }
  } else if (what == "alias") {
    alias_options(page);
  }
}

// The option value is the device name and the label is the network's name. WLAN and WAN2 appear
// only on models that have them.
void interfacelist(const TagTokens&, PageContext& page) {
  print_option(page.out, lan_device(page), "LAN");
  if (has_wlan(page)) print_option(page.out, "ra0", "WLAN");
  print_option(page.out, "eth1", "WAN1");
  if (has_wan2(page)) print_option(page.out, "eth2", "WAN2");
}

}  // namespace zept::pagefill
