/*
 * Turns raw text from msgcore and the list files into the typed values and HTML pieces that the
 * trigger pages are put together from. load_list reads a file through read_response_file and
 * splits each item with entry_fields; encoding_of, authentication_on and list_items then read
 * single fields. The form helpers return strings and leave the page untouched. Escaping is divided
 * among them: hidden_field escapes its value and group_options its names, while read_only_area and
 * the field name arguments insert text as it comes.
 */
#include "trigger_page_parts.h"

#include "fields.h"
#include "message_display.h"
#include "page_output.h"
#include "unit_clients.h"
#include "whole_number.h"

namespace zept::pagefill::trigger_page {

Refresh refresh(PageContext& page, std::string_view word) {
  Refresh result;
  std::optional<std::string> reply = page.clients.gui("get-sms trigger " + std::string(word) + "^|^");
  // Without a reply the default result goes back, so ok is still true; an empty `reply` is what
  // tells silence from an answer.
  if (!reply) return result;
  result.reply = *reply;
  result.ok = reply->find("ERROR") == std::string::npos;
  return result;
}

std::optional<List> load_list(const std::string& path, size_t fields) {
  ResponseFile file = read_response_file(path);
  if (!file.opened) return std::nullopt;
  List list;
  list.total = file.items.size();
  for (size_t i = 0; i < file.items.size(); ++i) {
    // The number is fixed before short entries are dropped, so it stays the position in the file:
    // when the second of three items is short, the list holds numbers 1 and 3.
    Entry entry{static_cast<int>(i + 1), entry_fields(file.items[i])};
    if (entry.fields.size() < fields) continue;
    list.entries.push_back(std::move(entry));
  }
  return list;
}

const Entry* entry_at(const List& list, int number) {
  // Searched by number, not indexed, because dropped entries leave gaps. The pointer is into
  // `list` and is good only while that list lives unchanged.
  for (const Entry& entry : list.entries)
    if (entry.number == number) return &entry;
  return nullptr;
}

int encoding_of(std::string_view field) {
  if (!field.starts_with("enc=")) return 0;
  // Skips the four characters of "enc=". A number out of range falls back to 0, so "enc=9" reads
  // as 0.
  std::optional<int> value = parse_whole_number<int>(field.substr(4));
  return value && *value >= 0 && *value <= 6 ? *value : 0;
}

const char* encoding_name(int encoding) {
  static const char* const names[] = {"ASCII",           "Extended ASCII", "Unicode Hexadecimal", "Unicode Decimal",
                                      "Unicode Arabic", "Unicode Hindi",  "Unicode Any"};
  return encoding >= 0 && encoding <= 6 ? names[encoding] : names[0];
}

const char* priority_name(int priority) {
  if (priority == 1) return "Low";
  if (priority == 3) return "High";
  return "Normal";
}

std::string action_name(std::string_view word, int position) {
  static const char* const words[] = {"ADDENTRY", "ADDGROUP", "ADDPRECONFSMS", "DELENTRY", "DELGROUP"};
  static const char* const names[] = {"Add Number to Address Book", "Create new Group or Add Number to Group",
                                      "Add New Preconfigured SMS", "Delete Number from Address Book",
                                      "Delete a Group"};
  // `words` and `names` run in parallel. A new action needs both arrays, this bound and the
  // position range below changed together.
  for (size_t i = 0; i < 5; ++i)
    if (word == words[i]) return names[i];
  return position >= 1 && position <= 5 ? names[position - 1] : "";
}

bool authentication_on(std::string_view field) { return field.starts_with("YES"); }

std::vector<std::string> list_items(std::string_view field) {
  std::vector<std::string> items;
  for (std::string_view item : split_ended_fields(field, kListDelimiter)) {
    // The marker ends the list, so items behind it are dropped too.
    if (item == "[null]") break;
    items.emplace_back(item);
  }
  return items;
}

int start_argument(const TagTokens& tokens) {
  int start = leading_number_or_zero(token_at(tokens, 2));
  return start < 1 ? 1 : start;
}

std::optional<int> index_argument(const TagTokens& tokens) {
  std::optional<int> index = parse_leading_number(token_at(tokens, 2));
  if (!index || *index < 1) return std::nullopt;
  return index;
}

std::string encoding_script_call(int encoding, int form) {
  // Other forms get the calls without a form number: encoding 3 gives
  // "edit_getUnicode_decLink(2);" for form 2 and "getUnicode_decLink();" for form 1.
  bool edit_form = form == 0 || form == 2;
  std::string f = std::to_string(form);
  if (encoding >= 4)
    return edit_form ? "edit_getUnicode_scriptLink(" + std::to_string(encoding) + "," + f + ");"
                     : "getUnicode_scriptLink(" + std::to_string(encoding) + ");";
  if (encoding == 3) return edit_form ? "edit_getUnicode_decLink(" + f + ");" : "getUnicode_decLink();";
  if (encoding == 2) return edit_form ? "edit_getUnicodeLink(" + f + ");" : "getUnicodeLink();";
  if (encoding == 1) return edit_form ? "edit_getextLink(" + f + ");" : "getextLink();";
  return edit_form ? "edit_get7bitLink(" + f + ");" : "get7bitLink();";
}

// The browser undoes the entities before it runs the script, so quotes in the call survive.
// Escaping the result again would break it.
std::string attribute_script(std::string_view call) { return html_escape(call); }

std::string window_open(std::string_view address, std::string_view name, int width, int height) {
  return attribute_script("window.open('" + std::string(address) + "','" + std::string(name) +
                          "','width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                          ",scrollbars=yes')");
}

std::string read_only_area(std::string_view name, std::string_view html, int rows, int columns) {
  std::string area = "<textarea name=\"" + std::string(name) + "\" id=\"" + std::string(name) + "\" rows=\"" +
                     std::to_string(rows) + "\" cols=\"" + std::to_string(columns) + "\" readonly>";
  area += html;
  area += "</textarea>";
  return area;
}

std::string group_options(const std::vector<std::string>& groups) {
  std::string options;
  for (const std::string& group : groups) {
    std::string name = html_escape(group);
    options += "<option value=\"" + name + "\">" + name + "</option>\n";
  }
  return options;
}

std::string counter_field(std::string_view name, size_t value) {
  std::string n(name);
  return "<input type=\"text\" name=\"" + n + "\" id=\"" + n + "\" size=\"4\" readonly value=\"" +
         std::to_string(value) + "\">";
}

std::string hidden_field(std::string_view name, std::string_view value) {
  std::string n(name);
  return "<input type=\"hidden\" name=\"" + n + "\" id=\"" + n + "\" value=\"" + html_escape(value) + "\">\n";
}

Counters text_counters(int encoding, std::string_view stored) {
  Counters counters;
  counters.characters = stored_character_count(encoding, stored.size());
  counters.parts = message_part_count(encoding, counters.characters);
  size_t single = single_part_limit(encoding);
  // One part offers the full limit; in a longer text each part gives up six characters. With a
  // limit of 160, 200 characters in two parts have room for 2 * 154 = 308, which leaves 108.
  size_t room = counters.parts == 1 ? single : static_cast<size_t>(counters.parts) * (single - 6);
  // The sizes are unsigned, so a plain subtraction would wrap to a huge number when the text
  // exceeds the room.
  counters.left = room > counters.characters ? room - counters.characters : 0;
  return counters;
}

}  // namespace zept::pagefill::trigger_page
