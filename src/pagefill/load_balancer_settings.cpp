// The load balancer's slave settings and the addresses its page checks new
// slave addresses against. The slave password is never shown.
#include <syslog.h>

#include <optional>

#include "page_output.h"
#include "settings_pages.h"
#include "settings_support.h"
#include "system_log.h"
#include "whole_number.h"
#include "wire/lb_conf.h"

namespace zept::pagefill {
namespace {

// Bounds the page argument, the row of tabs and the slave entries of existing_ips, so the three
// stay in step.
constexpr int kSlaves = 4;
constexpr const char* kDefaultSlavePort = "2040";

// The words of a slave line: name, status, username, password, address, port.
struct SlaveLine {
  std::string status;
  std::string username;
  std::string address;
  // When empty, lb_slave_config shows kDefaultSlavePort in its place.
  std::string port;
};

// The line "slave<n>" of lb_conf; empty fields when it or the file is missing.
SlaveLine read_slave_line(int slave) {
  SlaveLine entry;
  std::string name = "slave" + std::to_string(slave);
  std::optional<std::vector<std::string>> lines = read_unit_lines(kLbConfFile);
  if (!lines) return entry;
  // Index 0 is passed over because the first line holds the unit's role, which lb_ldjob_stats
  // reads.
  for (size_t i = 1; i < lines->size(); ++i) {
    std::vector<std::string_view> words = lb_conf_words((*lines)[i]);
    if (words.empty() || words[0] != name) continue;
    // Pads a short line with empty words, so the fixed indexes below stay in range: "slave2 enable
    // bob" gives an empty address and port. Index 3, the password, is not copied. The words are
    // views into lines, so the fields must be filled before this function returns.
    words.resize(6);
    entry.status = words[1];
    entry.username = words[2];
    entry.address = words[4];
    entry.port = words[5];
    break;
  }
  return entry;
}

}  // namespace

// An argument that is not a number from 1 to 4 prints nothing, not even the table.
void lb_slave_config(const TagTokens& tokens, PageContext& page) {
  log_text(LOG_DEBUG, "calling lb_slave_config\n");
  std::optional<int> slave = parse_whole_number<int>(token_at(tokens, 2));
  if (!slave || *slave < 1 || *slave > kSlaves) return;
  SlaveLine entry = read_slave_line(*slave);
  std::string n = std::to_string(*slave);

  std::string& out = page.out;
  out += "<table class=\"settings\">\n";
  print_heading_row(out, "Slave Configuration");
  out += "<tr><td class=\"normal\" colspan=\"2\">";
  for (int i = 1; i <= kSlaves; ++i) {
    std::string s = std::to_string(i);
    // The chosen slave's tab gets class "test" and the other three get "tab".
    out += "<span id=\"anch" + s + "\" class=\"" + (i == *slave ? "test" : "tab") +
           "\"><a href=\"javascript:changeColor1(" + s + ");\">Slave" + s + "</a></span>";
  }
  out += "</td></tr>\n";
  print_label_row(out, "Status", check_box("status", entry.status == "enable"));
  print_label_row(out, "Username ", text_box("username", 50, entry.username));
  // Takes no stored value, unlike the other boxes.
  print_label_row(out, "Password ", password_box("password", 50));
  print_label_row(out, "IP Address ", text_box("ipaddress", 15, entry.address));
  print_label_row(out, "TCP API Port ", text_box("port", 15, entry.port.empty() ? kDefaultSlavePort : entry.port));
  print_button_row(out, "saveform(" + n + ")");
  out += "</table>\n";
}

// Writes script assignments for indexes 0 to 4. Index 0 is the address of the first interface
// entry, or "" when the table has none. Slaves without a line still get "", so the array has no
// gaps.
void existing_ips(const TagTokens&, PageContext& page) {
  std::vector<AddressEntry> interfaces = read_address_table("/var/config/interface");
  std::string own = interfaces.empty() ? "" : interfaces.front().address;
  page.out += "existing_ips[0]= \"" + script_string_escape(own) + "\";\n";
  for (int slave = 1; slave <= kSlaves; ++slave) {
    page.out += "existing_ips[" + std::to_string(slave) + "]=\"" +
                script_string_escape(read_slave_line(slave).address) + "\";\n";
  }
}

}  // namespace zept::pagefill
