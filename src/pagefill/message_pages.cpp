// The script includes of the SMS service and home pages, the user-level
// redirect, and the selectors and product fields of the Send SMS page.
#include "message_pages.h"

#include <fstream>
#include <initializer_list>

#include "cli_common_api.h"
#include "file_write.h"
#include "form_selectors.h"
#include "unit_path.h"

namespace zept::pagefill {
namespace {

constexpr const char* kSessionFile = "/var/run/tmp_ses_file";
constexpr const char* kApiSettings = "/var/config/api.conf";

// The initializer_list refers to an array it does not own. The callers build an Includes inside
// the print_includes call, where the array lives long enough; a copy kept after the call would
// dangle.
struct Includes {
  std::initializer_list<const char*> scripts;
  const char* call;
};

// Callers pass both variants and the user's level picks one. The script elements come first, in
// list order, and the inline call last, because the browser runs them in document order and the
// call needs what they load.
void print_includes(PageContext& page, const Includes& admin, const Includes& user) {
  const Includes& chosen = page.is_admin() ? admin : user;
  for (const char* script : chosen.scripts)
    page.out += std::string("<script type=\"text/javascript\" src=\"") + script + "\"></script>\n";
  page.out += std::string("<script type=\"text/javascript\">") + chosen.call + "</script>\n";
}

// Only a successful lookup with the exact value "enable" counts, so a missing key means off.
bool setting_enabled(const char* key) {
  std::string value;
  return cli_get_key_value(kApiSettings, key, value) == 1 && value == "enable";
}

}  // namespace

// For an administrator the section name goes to mainlinks; for other users mainlinks gets "" and
// the name moves to sublinks. The two variants also differ in their header script, links script
// and help topic. The Inbox and Outbox includes follow the same pattern.
void disp_smssend(const TagTokens&, PageContext& page) {
  print_includes(page,
                 {{"header.js", "links/sms.js", "js/smsSend.js", "js/jsFilesIncludes.js"},
                  "mainlinks(\"SMS Services\");sublinks(\"\",\"helpSmsserv_4\");dispsmslinks(\"Send SMS\");"},
                 {{"header_usr.js", "links/sms_usr.js", "js/smsSend.js", "js/jsFilesIncludes.js"},
                  "mainlinks(\"\");sublinks(\"SMS Services\",\"helpSmsusr_4\");dispsmslinks(\"Send SMS\");"});
}

// Loads js/general.js where Send SMS loads its two own scripts, and uses the help topics ending in
// 5.
void disp_smsinbox(const TagTokens&, PageContext& page) {
  print_includes(page,
                 {{"header.js", "links/sms.js", "js/general.js"},
                  "mainlinks(\"SMS Services\");sublinks(\"\",\"helpSmsserv_5\");dispsmslinks(\"Inbox\");"},
                 {{"header_usr.js", "links/sms_usr.js", "js/general.js"},
                  "mainlinks(\"\");sublinks(\"SMS Services\",\"helpSmsusr_5\");dispsmslinks(\"Inbox\");"});
}

// Differs from the Inbox includes only in the help topics, ending in 6, and the link name.
void disp_smsoutbox(const TagTokens&, PageContext& page) {
  print_includes(page,
                 {{"header.js", "links/sms.js", "js/general.js"},
                  "mainlinks(\"SMS Services\");sublinks(\"\",\"helpSmsserv_6\");dispsmslinks(\"Outbox\");"},
                 {{"header_usr.js", "links/sms_usr.js", "js/general.js"},
                  "mainlinks(\"\");sublinks(\"SMS Services\",\"helpSmsusr_6\");dispsmslinks(\"Outbox\");"});
}

// Both levels share one call, so only the header script differs between them.
void disp_homepage(const TagTokens&, PageContext& page) {
  const char* call = "mainlinks(\"\");sublinks(\"Home\",\"Help\");dispadminlinks(\"Home Page\",\"home.html\");";
  print_includes(page, {{"header.js", "links/others.js", "js/general.js"}, call},
                 {{"header_usr.js", "links/others.js", "js/general.js"}, call});
}

// The level is read once and decides both the diagnostic file and the redirect. A missing session
// file only skips the diagnostic copy; the redirect does not depend on it.
void check_user_level(const TagTokens&, PageContext& page) {
  bool admin = page.is_admin();
  // Which user the last check saw, for diagnostics.
  std::ifstream session(unit_path(kSessionFile));
  std::string line;
  // Lines containing "RADDR=" are passed over even if they begin with "username=". The first other
  // line beginning that way is copied whole, for example "username=bob", and ends the search.
  while (std::getline(session, line)) {
    if (line.find("RADDR=") != std::string::npos) continue;
    if (line.rfind("username=", 0) != 0) continue;
    replace_file_whole(admin ? "/var/run/tmpp" : "/var/run/tmp", line + "\n");
    break;
  }
  if (!admin)
    page.out += "<script type=\"text/javascript\">window.location.href='accessError.html';</script>\n";
}

// With one modem or none there is nothing to choose, so no row is printed. With four, the list
// offers ANY as value 0, then 1 to 4.
void disp_modem_index(const TagTokens&, PageContext& page) {
  int modems = page.modem_count();
  if (modems <= 1) return;
  std::string& out = page.out;
  out += "<tr>\n<td class=\"normal\">Modem</td>\n<td class=\"normal\"><select name=\"sortopt\" id=\"sortopt\">\n"
         "<option value=\"0\" selected>ANY</option>\n";
  for (int modem = 1; modem <= modems; ++modem) {
    std::string number = std::to_string(modem);
    out += "<option value=\"" + number + "\">" + number + "</option>\n";
  }
  out += "</select></td>\n</tr>\n";
}

void disp_priority_options(const TagTokens&, PageContext& page) { print_priority_row(page.out, 2); }

// The order sets the precedence: Unicode wins when both settings are enabled, and the 7-bit choice
// remains when neither is.
void disp_encoding_styles(const TagTokens&, PageContext& page) {
  if (setting_enabled("unicode-status"))
    print_encoding_row(page.out, 2, "getUnicodeLink();");
  else if (setting_enabled("extendedAscii-status"))
    print_encoding_row(page.out, 1, "getextLink();");
  else
    print_encoding_row(page.out, 0, "get7bitLink();");
}

// Knows only two cases, at most one modem or more than one, whereas get_spec_prod_variant has
// three.
void get_prod_variant(const TagTokens&, PageContext& page) {
  const char* variant = page.modem_count() <= 1 ? "ZTUNO" : "ZTQUA-OCT";
  page.out += std::string("<input type=\"hidden\" name=\"prod_variant\" id=\"prod_variant\" value=\"") + variant +
              "\">\n";
}

void get_spec_prod_variant(const TagTokens&, PageContext& page) {
  int modems = page.modem_count();
  // The larger bound is tested first, since eight modems would also pass the test for four. Counts
  // below four share the last name.
  const char* variant = modems >= 8 ? "ZTOCT" : modems >= 4 ? "ZTQUA" : "ZTUNO";
  page.out += std::string("<input type=\"hidden\" name=\"spec_prod_variant\" id=\"spec_prod_variant\" value=\"") +
              variant + "\">\n";
}

}  // namespace zept::pagefill
