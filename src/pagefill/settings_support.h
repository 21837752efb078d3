// What the settings, network and system pages share: reading the unit's
// small tables, the model rules that decide which interfaces exist, the
// form fields they write, and the boot loader's settings.
#pragma once

#include "text_lines.h"
#include "wire/address_table.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_context.h"

namespace zept::pagefill {

// The line helpers and the address table of the common library.
using zept::AddressEntry;
using zept::is_comment_or_blank;
using zept::read_address_table;
using zept::read_unit_lines;
inline std::vector<std::string> blank_words(std::string_view line) { return blank_separated_words(line); }

// The first of the files that exists.
std::string first_existing(std::initializer_list<const char*> paths);

// /var/run/networks, else /var/config/networks.
std::vector<AddressEntry> read_running_networks();

// The model rules: WAN2 on two-WAN units; WLAN (and ra0) on Wi-Fi units with
// the independent subnet; the LAN device is eth0, or the bridge br0 on Wi-Fi
// units without it.
bool has_wan2(const PageContext& page);
bool has_wlan(const PageContext& page);
std::string lan_device(const PageContext& page);
// A network of the table exists on this unit (WAN2 and WLAN entries only
// where those interfaces do).
bool network_exists_on_model(std::string_view name, const PageContext& page);

// A key of a key=value file, "" when the file or the key is missing.
std::string key_value(const std::string& path, const std::string& key);
// The same for key=value lines held in a text.
std::string key_value_in_text(std::string_view text, std::string_view key);
// The leading number of a value is set and not 0.
bool is_nonzero_number(std::string_view value);

// The boot loader's settings ("/bin/redboot_config -s"): key=value lines,
// "" when the tool gives nothing.
std::string boot_loader_settings();

// Form pieces. Values and labels are escaped here; `script` is written as
// it stands, so it must be a call of the page's own scripts made of fixed
// words and numbers only, never of outside text.
void print_option(std::string& out, std::string_view value, std::string_view label);
void print_heading_row(std::string& out, std::string_view text, int columns = 2);
void print_label_row(std::string& out, std::string_view label, std::string_view field_html);
std::string text_box(std::string_view name, int max_length, std::string_view value);
std::string password_box(std::string_view name, int max_length);
std::string check_box(std::string_view name, bool checked, std::string_view script = "");
std::string save_button(std::string_view script);
void print_button_row(std::string& out, std::string_view script, int columns = 2);

}  // namespace zept::pagefill
