/*
 * Turns posted form entries into a request file and announces it with a "send-sms" command.
 * send_form checks the priority first, then walks the entries once to gather the encoding, the
 * text and the recipient lists, and only then has prepare_text convert the text. The converters
 * for code lists and for references both put out their characters through append_character, and a
 * single bad code makes the whole form fail. The size of the finished record is checked before a
 * file is created.
 */
#include "send_form.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "cgi_common_api.h"
#include "file_write.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/request_file.h"

namespace zept::formgate {
namespace {

constexpr uint32_t kLastCodePoint = 0x10FFFF;

// Adds one unit as four digits, so "A" gives 0041. Callers keep the unit at or below 0xFFFF, so
// the digits and the ending zero fit the buffer.
void append_unit(std::string& out, uint32_t unit) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(unit));
  out += digits;
}

bool append_character(std::string& out, uint32_t code) {
  if (code > kLastCodePoint) return false;
  if (code <= 0xFFFF) {
    append_unit(out, code);
  } else {
    // U+1F600 leaves 0xF600 here: the upper ten bits, 0x3D, give d83d and the lower ten, 0x200,
    // give de00.
    code -= 0x10000;
    append_unit(out, 0xD800 + (code >> 10));
    append_unit(out, 0xDC00 + (code & 0x3FF));
  }
  return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// A ";"-separated list of character codes in base 16 or 10; blanks around
// a code and empty items do not count.
bool convert_code_list(std::string_view text, int base, std::string& out) {
  while (!text.empty()) {
    size_t end = text.find(';');
    std::string_view item = text.substr(0, end);
    // The item is cut off before it is judged, so skipping an empty one still moves on. Without a
    // further ";" the rest is used up and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    while (!item.empty() && is_blank(item.front())) item.remove_prefix(1);
    while (!item.empty() && is_blank(item.back())) item.remove_suffix(1);
    if (item.empty()) continue;
    uint32_t code = 0;
    auto [rest, error] = std::from_chars(item.data(), item.data() + item.size(), code, base);
    // from_chars stops at the first character that is no digit of the base, so the whole item must
    // be used up: in base 16 "41" gives 0041, while "0x41" stops at the "x" and fails.
    if (error != std::errc() || rest != item.data() + item.size() || !append_character(out, code)) return false;
  }
  return true;
}

// Plain characters by their byte value, "&#N;" by its number; an "&#"
// without digits and ";" after it is plain text.
bool convert_referenced_text(std::string_view text, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "&#") {
      size_t end = i + 2;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      if (end > i + 2 && end < text.size() && text[end] == ';') {
        std::string_view digits = text.substr(i + 2, end - i - 2);
        // The largest code point, 1114111, has seven digits, so a longer number is refused
        // unparsed, even one padded with zeros.
        std::optional<uint32_t> code = digits.size() <= 7 ? parse_whole_number<uint32_t>(digits) : std::nullopt;
        if (!code || !append_character(out, *code)) return false;
        // Stops on the ";", which the loop's own step then passes.
        i = end;
        continue;
      }
    }
    // The cast keeps bytes from 0x80 up positive where char is signed: 0xe9 gives 00e9.
    append_unit(out, static_cast<unsigned char>(text[i]));
  }
  return true;
}

void join_list(std::string& list, std::string_view more) {
  if (!list.empty() && !more.empty()) list += kRequestItemSeparator;
  list += more;
}

}  // namespace

std::optional<std::string> prepare_text(std::string_view text, int encoding) {
  std::string typed;
  for (char c : text) {
    if (c != '\r') typed += c;
  }
  if (encoding <= 1) return typed;
  std::string out;
  bool converted = encoding == 2   ? convert_code_list(typed, 16, out)
                   : encoding == 3 ? convert_code_list(typed, 10, out)
                                   : convert_referenced_text(typed, out);
  if (!converted) return std::nullopt;
  return out;
}

std::string send_form(const std::vector<FormEntry>& entries, int userid, const CommandSender& send) {
  std::string priority_text = last_value(entries, "PriorityType");
  // A missing or empty priority counts as 2. Text that is no whole number becomes 0 and so fails
  // the range check below.
  int priority = priority_text.empty() ? 2 : parse_whole_number<int>(priority_text).value_or(0);
  if (priority < 1 || priority > 3) return "ERROR:Invalid priority";

  SendRequest request;
  get_username_for_userid(userid, request.user);
  // Held until the loop ends, because encType may come after smsText among the entries.
  std::string typed_text;
  for (const FormEntry& entry : entries) {
    if (entry.name == "encType") {
      std::optional<int> encoding = parse_whole_number<int>(entry.value);
      if (!encoding || *encoding < 0 || *encoding > kHighestEncoding) return "ERROR:Unknown encoding";
      request.encoding = *encoding;
    } else if (entry.name == "smsText") {
      typed_text = entry.value;
    } else if (entry.name == "smsNumbers") {
      join_list(request.numbers, entry.value);
    } else if (entry.name == "smsNames") {
      join_list(request.names, entry.value);
    } else if (entry.name == "smsGroups") {
      join_list(request.groups, entry.value);
    }
  }
  log_printf(LOG_DEBUG, "debug: formgate: send_form: sms_text:[%s]", printable_for_log(typed_text).c_str());
  std::optional<std::string> text = prepare_text(typed_text, request.encoding);
  if (!text) return "ERROR:Invalid character code in the message";
  request.text = *text;

  std::string record = encode_text_request(request);
  // msgcore reads no more of a request than this.
  if (record.size() > kRequestReadLimit) return "ERROR:Message too long";
  // The fresh name is held while the request is made beside it, so two
  // posts never meet at one name.
  std::string reserved = create_file_under_new_name(kRequestNameTemplate, "", 0600);
  if (reserved.empty()) return "ERROR:Unable to store the message";
  std::string path = reserved + "-0-0-" + std::to_string(priority);
  bool written = create_new_file(path, record, 0644);
  ::unlink(unit_path(reserved).c_str());
  if (!written) return "ERROR:Unable to store the message";
  // Sent last, so that the command names a file that is already written.
  send("send-sms " + path, userid, false);
  return "";
}

}  // namespace zept::formgate
