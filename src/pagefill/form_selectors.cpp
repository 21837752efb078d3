/*
 * Appends table rows with drop-down lists to the caller's string; each row function first brings
 * the given number into range, so that exactly one option compares equal and is marked selected.
 */
#include "form_selectors.h"

namespace zept::pagefill {
namespace {

void option(std::string& out, int value, std::string_view label, bool selected) {
  out += "<option value=\"" + std::to_string(value) + "\"";
  if (selected) out += " selected";
  out += ">";
  out += label;
  out += "</option>\n";
}

}  // namespace

void print_priority_row(std::string& out, int selected) {
  if (selected != 1 && selected != 3) selected = 2;
  out += "<tr>\n<td class=\"normal\">Priority</td>\n<td class=\"normal\">"
         "<select name=\"priorityopt\" id=\"priorityopt\">\n";
  option(out, 1, "Low", selected == 1);
  option(out, 2, "Normal", selected == 2);
  option(out, 3, "High", selected == 3);
  out += "</select></td>\n</tr>\n";
}

void print_encoding_row(std::string& out, int selected, std::string_view script_call) {
  // Out-of-range numbers move to the nearest end: -1 becomes 0 and 7 becomes 2.
  if (selected < 0) selected = 0;
  if (selected > 2) selected = 2;
  out += "<tr>\n<td class=\"normal\">Encoding Type</td>\n<td class=\"normal\">"
         "<select name=\"enctypes\" id=\"enctypes\" onChange=\"handleOnChange()\">\n";
  option(out, 0, "ASCII", selected == 0);
  option(out, 1, "ExtendedASCII", selected == 1);
  option(out, 2, "Unicode", selected == 2);
  out += "</select>\n<span id=\"enc\"></span>\n<script type=\"text/javascript\">";
  // Written unescaped, so it must be valid script. The span comes first because the script runs as
  // soon as it is parsed and must find it.
  out += script_call;
  out += "</script></td>\n</tr>\n";
}

}  // namespace zept::pagefill
