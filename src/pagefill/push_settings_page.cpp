// The non-polling receive interface settings: the switch and protocol, and
// while it is on, the push server, its page, its login (never the stored
// password) and the posting rhythm.
#include <algorithm>
#include <string>

#include "cli_common_api.h"
#include "settings_pages.h"
#include "settings_support.h"
#include "whole_number.h"

namespace zept::pagefill {
namespace {

// The switch, the protocol and the retry time are read from this file; the server, page, login and
// message settings come from the details file below.
constexpr const char* kServerConf = "/var/config/http_server_conf";
constexpr const char* kServerDetails = "/var/config/http_server_conf_1";
// The push client never retries sooner than this.
constexpr int kShortestRetrySeconds = 30;

// Both buttons share the name "serversts", so the browser lets only one of them be chosen. The id
// and value are not escaped and must be fixed words.
std::string protocol_radio(std::string_view id, std::string_view value, bool checked) {
  std::string html = "<input type=\"radio\" name=\"serversts\" id=\"" + std::string(id) + "\" value=\"" +
                     std::string(value) + "\"";
  if (checked) html += " checked";
  return html + "> " + std::string(value);
}

}  // namespace

// Reads the settings afresh for each page. Each table has its own button and script call, so a
// group of fields is submitted apart from the others.
void display_recvapi_state(const TagTokens&, PageContext& page) {
  // Only the exact word "enable" counts as on. A missing file or key gives "" and so shows the
  // interface as off.
  bool enabled = key_value(kServerConf, "status") == "enable";
  // A nonzero number selects HTTP; 0 or a missing value selects TCP, so exactly one radio button
  // is checked.
  bool http = is_nonzero_number(key_value(kServerConf, "protocol"));

  std::string& out = page.out;
  out += "<table class=\"settings\">\n";
  print_heading_row(out, "Non Polling Receive API Configuration");
  print_label_row(out, "Non Polling Receive API Status", check_box("serverStat", enabled, "recvserverstatus()"));
  print_label_row(out, "Protocol",
                  protocol_radio("serverhttp", "HTTP", http) + " " + protocol_radio("servertcp", "TCP", !http));
  print_button_row(out, "setrecvHttpStatus()");
  out += "</table>\n";
  // While the interface is off the page ends here, with just the switch and the protocol.
  if (!enabled) return;

  out += "<table class=\"settings\">\n";
  print_label_row(out, "Server", text_box("httpServer", 100, key_value(kServerDetails, "hostname")));
  print_label_row(out, "Port", text_box("Port", 5, key_value(kServerDetails, "port")));
  print_button_row(out, "setrecvHttpServer()");
  out += "</table>\n";

  out += "<table class=\"settings\">\n";
  print_label_row(out, "Server Default Page", text_box("defltPage", 100, key_value(kServerDetails, "default-page")));
  print_label_row(out, "Send Encoding Flag",
                  check_box("sendEncFlag", is_nonzero_number(key_value(kServerDetails, "send-enc"))));
  print_button_row(out, "setrecvHttpServerDPage()");
  out += "</table>\n";

  out += "<table class=\"settings\">\n";
  print_label_row(out, "Server Authentication",
                  check_box("serverAuth", is_nonzero_number(key_value(kServerDetails, "authentication")),
                            "recvstatusChanged()"));
  print_label_row(out, "Username", text_box("httpUsername", 50, key_value(kServerDetails, "username")));
  print_label_row(out, "Password", password_box("httpPassword", 50));
  print_button_row(out, "setrecvHttpAuth()");
  out += "</table>\n";

  // A missing value counts as 0, so the box never shows less than the shortest interval: a stored
  // 10 appears as 30, while 45 stays 45.
  int seconds = std::max(leading_number_or_zero(key_value(kServerConf, "timeout")), kShortestRetrySeconds);
  std::string max_messages;
  // Calls cli_get_key_value directly because key_value returns "" both for a missing key and for
  // an empty value; only a failed lookup should become "1".
  if (cli_get_key_value(kServerDetails, "max_msgs", max_messages) != 1) max_messages = "1";
  out += "<table class=\"settings\">\n";
  print_label_row(out, "Retry Post Interval", text_box("httpTimeout", 5, std::to_string(seconds)) + " seconds");
  print_label_row(out, "Max Messages Per Post", text_box("maxMsgs", 5, max_messages));
  print_label_row(out, "Send Message Index",
                  check_box("sendMsgIndex", is_nonzero_number(key_value(kServerDetails, "send_msgindex"))));
  print_button_row(out, "setrecvHttptime()");
  out += "</table>\n";
}

}  // namespace zept::pagefill
