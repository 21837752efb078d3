/*
 * Supplies the settings pages with values to show and the HTML pieces to show them in. The readers
 * turn missing files, keys or tool output into an empty text, so a page can be written without
 * handling errors. The model rules derive the existing interfaces from the page context, and the
 * form functions escape labels and values before adding them to the markup.
 */
#include "settings_support.h"

#include <unistd.h>

#include <fstream>

#include "cli_common_api.h"
#include "page_output.h"
#include "shell.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::pagefill {

// Returns the path as it was given, without the unit prefix used for the check. When none exists
// the last one is returned, so the list must not be empty.
std::string first_existing(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    if (access(unit_path(path).c_str(), F_OK) == 0) return path;
  }
  return *(paths.end() - 1);
}

std::vector<AddressEntry> read_running_networks() {
  return read_address_table(first_existing({"/var/run/networks", "/var/config/networks"}));
}

bool has_wan2(const PageContext& page) { return page.model.wan_count == 2; }

bool has_wlan(const PageContext& page) { return page.model.wireless == 1 && page.wifi_independent_subnet; }

// The bridge and a separate WLAN exclude each other: has_wlan needs the independent subnet, while
// "br0" needs it to be absent.
std::string lan_device(const PageContext& page) {
  return page.model.wireless == 1 && !page.wifi_independent_subnet ? "br0" : "eth0";
}

// Names are compared exactly, and a name not listed here counts as present on any model.
bool network_exists_on_model(std::string_view name, const PageContext& page) {
  if (name == "WAN2" || name == "WAN2Interface") return has_wan2(page);
  if (name == "WLAN" || name == "WLANInterface") return has_wlan(page);
  return true;
}

std::string key_value(const std::string& path, const std::string& key) {
  std::string value;
  if (cli_get_key_value(path, key, value) != 1) return "";
  return value;
}

std::string key_value_in_text(std::string_view text, std::string_view key) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The "=" must follow the key at once, so "ip" does not match "ipaddr=1". The value is
    // everything after that first "=", so "a=b=c" gives "b=c" for "a". The first matching line
    // wins.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
      return std::string(line.substr(key.size() + 1));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return "";
}

bool is_nonzero_number(std::string_view value) { return leading_number_or_zero(value) != 0; }

std::string boot_loader_settings() {
  return program_output({unit_path("/bin/redboot_config"), "-s"}).value_or("");
}

// The closing option tag is left out, which HTML allows.
void print_option(std::string& out, std::string_view value, std::string_view label) {
  out += "<option value=\"" + html_escape(value) + "\">" + html_escape(label) + "\n";
}

void print_heading_row(std::string& out, std::string_view text, int columns) {
  out += "<tr><th class=\"heading\" colspan=\"" + std::to_string(columns) + "\">" + html_escape(text) +
         "</th></tr>\n";
}

// Only the label is escaped; the field must be finished HTML, such as the result of text_box or
// check_box.
void print_label_row(std::string& out, std::string_view label, std::string_view field_html) {
  out += "<tr><td class=\"normal\">" + html_escape(label) + "</td><td class=\"normal\">";
  out += field_html;
  out += "</td></tr>\n";
}

// The length limits what a user types, not the value written here, so a longer stored value still
// appears in full.
std::string text_box(std::string_view name, int max_length, std::string_view value) {
  std::string id = html_escape(name);
  return "<input type=\"text\" name=\"" + id + "\" id=\"" + id + "\" maxlength=\"" +
         std::to_string(max_length) + "\" value=\"" + html_escape(value) + "\">";
}

std::string password_box(std::string_view name, int max_length) {
  // Never the stored password: the page only offers to replace it.
  std::string id = html_escape(name);
  return "<input type=\"password\" name=\"" + id + "\" id=\"" + id + "\" maxlength=\"" +
         std::to_string(max_length) + "\" value=\"\">";
}

std::string check_box(std::string_view name, bool checked, std::string_view script) {
  std::string id = html_escape(name);
  std::string html = "<input type=\"checkbox\" name=\"" + id + "\" id=\"" + id + "\"";
  if (!script.empty()) html += " onclick=\"" + std::string(script) + "\"";
  if (checked) html += " checked";
  return html + ">";
}

std::string save_button(std::string_view script) {
  return "<input type=\"button\" class=\"button\" value=\"Save\" onclick=\"" + std::string(script) + "\">";
}

// The default of two columns spans both cells of the rows from print_label_row.
void print_button_row(std::string& out, std::string_view script, int columns) {
  out += "<tr><td class=\"normal\" colspan=\"" + std::to_string(columns) + "\">" + save_button(script) +
         "</td></tr>\n";
}

}  // namespace zept::pagefill
