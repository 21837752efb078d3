// The modem pages: the cellular modem settings of one modem, its reset and
// job-cancel controls, and the international dialling settings.
#include <optional>

#include "page_output.h"
#include "settings_pages.h"
#include "settings_support.h"
#include "whole_number.h"

namespace zept::pagefill {
namespace {

constexpr int kMaxModems = 8;

// The modem number of the page (1 to 8); none for anything else, which
// then names no file.
std::optional<int> modem_number(const TagTokens& tokens) {
  std::optional<int> modem = parse_whole_number<int>(token_at(tokens, 2));
  if (!modem || *modem < 1 || *modem > kMaxModems) return std::nullopt;
  return modem;
}

// The port of the modem-th (from 1) dial-out service line of inetd.conf:
// the text after the first "," up to the first blank.
std::string dialout_service_port(int modem) {
  // Compared without the service name's last letter, as the ports are read
  // everywhere on the unit.
  constexpr std::string_view kService = "telnet-dialou";
  // Counts matching lines only, so a modem is found by its position among the service lines,
  // whatever comments or other services stand between them.
  int seen = 0;
  // value_or returns the list by value and the loop keeps that list alive. Looping over a
  // reference into the temporary optional instead could leave it dangling.
  for (const std::string& line : read_unit_lines("/var/config/inetd.conf").value_or(std::vector<std::string>{})) {
    // A line shorter than the compared name simply does not match, and neither does one that is
    // commented out.
    if (line.empty() || line[0] == '#' || line.compare(0, kService.size(), kService) != 0) continue;
    if (++seen != modem) continue;
    // Once the wanted line is found the search ends, even without a comma; the empty result makes
    // get_cellModem turn to the recorded port. In "a,5001 b" the port is "5001", and with no blank
    // after the comma the rest of the line is taken.
    size_t comma = line.find(',');
    if (comma == std::string::npos) return "";
    size_t end = line.find_first_of(" \t", comma + 1);
    return line.substr(comma + 1, end == std::string::npos ? std::string::npos : end - comma - 1);
  }
  return "";
}

// One escaped string serves as both name and id, so the field can be found either way.
std::string hidden_field(std::string_view name, std::string_view value) {
  std::string id = html_escape(name);
  return "<input type=\"hidden\" name=\"" + id + "\" id=\"" + id + "\" value=\"" + html_escape(value) + "\">";
}

// Both buttons share the name "telnetdial", which makes the browser allow only one at a time. The
// arguments are not escaped, so pass fixed text.
std::string radio(std::string_view id, std::string_view value, std::string_view script, bool checked) {
  std::string html = "<input type=\"radio\" name=\"telnetdial\" id=\"" + std::string(id) + "\" value=\"" +
                     std::string(value) + "\" onclick=\"" + std::string(script) + "\"";
  if (checked) html += " checked";
  return html + ">";
}

}  // namespace

void get_cellModem(const TagTokens& tokens, PageContext& page) {
  std::optional<int> modem = modem_number(tokens);
  if (!modem) return;
  std::string n = std::to_string(*modem);
  // The page and its scripts count modems from 1, but the files and keys count from 0: modem 3
  // reads "mdm2_initstrings", "auth2" and "dialout-port2".
  std::string index = std::to_string(*modem - 1);
  std::string file = "/var/config/mdm" + index + "_initstrings";
  std::string auth = key_value("/var/config/admin_dialout_auth", "auth" + index);
  std::string port = dialout_service_port(*modem);
  // Without a service line the port the access settings recorded is shown.
  if (port.empty()) port = key_value("/var/config/admin_access_ports", "dialout-port" + index);

  std::string& out = page.out;
  out += "<table class=\"settings\">\n";
  print_heading_row(out, "Network Setup >> Cellular Modem");

  print_heading_row(out, "Status");
  // Any status beginning with "enable" ticks the box; an empty or different value leaves it clear.
  print_label_row(out, "Enable Modem", check_box("mstat", key_value(file, "status").rfind("enable", 0) == 0));
  print_button_row(out, "setModemStatus(" + n + ")");

  print_heading_row(out, "Modem Initialization String");
  // The box names run from SimInitString1 to SimInitString3, while the keys in the file are
  // initstring1 to initstring3.
  for (int i = 1; i <= 3; ++i) {
    std::string s = std::to_string(i);
    print_label_row(out, "Init String " + s,
                    text_box("SimInitString" + s, 100, key_value(file, "initstring" + s)));
  }
  // Saving sets all five strings; the two the page does not show travel
  // along unchanged instead of being emptied.
  out += "<tr hidden><td colspan=\"2\">" + hidden_field("initstring4", key_value(file, "initstring4")) +
         hidden_field("initstring5", key_value(file, "initstring5")) + "</td></tr>\n";
  print_button_row(out, "setModemInitStrings(" + n + ")");

  print_heading_row(out, "Signal Strength");
  // SimInitString4 here and SimInitString5 below carry the signal command and the SIM number. They
  // are not the fourth and fifth init strings, which travel in the hidden fields initstring4 and
  // initstring5.
  print_label_row(out, "Signal Strength Command",
                  text_box("SimInitString4", 100, key_value(file, "signal_strength_cmd")));
  print_button_row(out, "setSignalStrengthCmd(" + n + ")");

  print_heading_row(out, "SIM Number");
  print_label_row(out, "SIM Number", text_box("SimInitString5", 50, key_value(file, "sim_number")));
  print_button_row(out, "setSimno(" + n + "," + n + ")");

  print_heading_row(out, "TCP Connection");
  // If the stored value is neither "enable" nor "disable", for instance because it was never set,
  // neither button is selected.
  print_label_row(out, "TCP Connection",
                  radio("telnetdial1", "enable", "activate('checked')", auth == "enable") + " Enable " +
                      radio("telnetdial2", "disable", "activate('')", auth == "disable") + " Disable");
  print_label_row(out, "TCP Connection Port", text_box("telnetport", 5, port));
  print_button_row(out, "saveform(" + n + ")");
  out += "</table>\n";
}

// Prints two separate tables, one for the reset and one for cancelling jobs, and the modem number
// is written into each button's script. An invalid number prints nothing.
void get_adminModem(const TagTokens& tokens, PageContext& page) {
  std::optional<int> modem = modem_number(tokens);
  if (!modem) return;
  std::string n = std::to_string(*modem);
  std::string& out = page.out;
  out += "<table class=\"settings\">\n";
  print_heading_row(out, "Reset Modem");
  out += "<tr><td class=\"normal\" colspan=\"2\"><input type=\"hidden\" name=\"modem\" id=\"modem\" value=\"" + n +
         "\"><input type=\"button\" class=\"button\" value=\"Reset\" onclick=\"resetModem(" + n +
         ")\"></td></tr>\n";
  out += "</table>\n";

  // The script is a std::string because it is put together with the modem number, while the labels
  // are fixed. The second argument of cancelJobs is 0 for all jobs, then 1 to 3 from low to high
  // priority.
  struct CancelRow {
    const char* label;
    std::string script;
  } rows[] = {
      {"All Jobs", "cancelJobs(" + n + ",0)"},
      {"Low Priority Jobs", "cancelJobs(" + n + ", 1)"},
      {"Normal Priority Jobs", "cancelJobs(" + n + ",2)"},
      {"High Priority Jobs", "cancelJobs(" + n + ",3)"},
  };
  out += "<table class=\"settings\">\n";
  print_heading_row(out, "Cancel Jobs");
  for (const CancelRow& row : rows) {
    print_label_row(out, row.label,
                    "<input type=\"button\" class=\"button\" value=\"Cancel\" onclick=\"" + row.script + "\">");
  }
  out += "</table>\n";
}

// The two settings may stand in any order, and a later line with the same key replaces an earlier
// one. Without the file the box is clear and the digits field empty.
void international_dialing(const TagTokens&, PageContext& page) {
  std::string dialing;
  std::string max_digits;
  for (const std::string& line :
       read_unit_lines("/var/config/international_dialing").value_or(std::vector<std::string>{})) {
    if (line.rfind("int-dialing=", 0) == 0) {
      // 12 is the length of "int-dialing=", as 11 is of "max-digits=" below; change each number
      // together with its key. Only the first word after the key counts.
      std::vector<std::string> words = blank_words(std::string_view(line).substr(12));
      dialing = words.empty() ? "" : words.front();
    } else if (line.rfind("max-digits=", 0) == 0) {
      // The value goes through an int, so the field shows a plain number; a line without one
      // leaves max_digits as it was.
      std::optional<int> digits = parse_leading_number(std::string_view(line).substr(11));
      if (digits) max_digits = std::to_string(*digits);
    }
  }
  print_label_row(page.out, "Disable International Number", check_box("intldial", dialing == "enable", "enablefld()"));
  print_label_row(page.out, "Maximum Digits", text_box("maxdigits", 4, max_digits));
}

}  // namespace zept::pagefill
