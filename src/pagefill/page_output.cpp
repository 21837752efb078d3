/*
 * Appends HTML fragments to the page text and turns stored text into forms that fit markup, script
 * strings or character lists. The row, cell and link printers add their text unchanged, so callers
 * must escape it first. The two navigators work out page starts counted from 1 and build their
 * links from the escaping helpers.
 */
#include "page_output.h"

#include <cstdio>
#include <fstream>
#include <optional>
#include <vector>

#include "unit_path.h"

namespace zept::pagefill {

void print_row_start(std::string& out, int n) {
  // Tested against 0 rather than 1 because a negative odd number leaves -1; the outbox rows pass
  // -1 and rely on it.
  out += n % 2 != 0 ? "<tr bgcolor=\"#EEEEEE\">\n" : "<tr bgcolor=\"#FFFFFF\">\n";
}

void print_cell(std::string& out, int row, int column, std::string_view html) {
  // The id is row and column written together: row 3, column 2 gives "td32".
  out += "<td id='td" + std::to_string(row) + std::to_string(column) + "' class=\"normal\"> ";
  out += html;
  out += "</td>\n";
}

void print_plain_cell(std::string& out, std::string_view html) {
  out += "<td class=\"normal\">";
  out += html;
  out += "</td>\n";
}

// Both kinds of quote are replaced, so the result also fits an attribute in either. Each character
// is handled once, so the & of a new entity is not escaped again.
std::string html_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 16);
  for (char c : text) {
    switch (c) {
      case '"': escaped += "&quot;"; break;
      case '&': escaped += "&amp;"; break;
      case '\'': escaped += "&#039;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Also replaces <, > and &, so the result can stand in an inline script and passes through
// html_escape unchanged. A single quote becomes \x27; bytes from 0x80 up stay as they are.
std::string script_string_escape(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size() + 16);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '&' || u == 0x7f) {
      // Room for the backslash, the x, two digits and the closing null. The unsigned value keeps
      // it to two digits.
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02x", u);
      escaped += code;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

void print_file_escaped(std::string& out, const std::string& unit_file) {
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  // A file that cannot be opened prints nothing, not even an empty PRE block.
  if (!file) return;
  out += "<PRE>\n";
  std::string line;
  while (std::getline(file, line)) {
    out += html_escape(line);
    out += '\n';
  }
  out += "</PRE>\n";
}

namespace {

// The character values of a UCS-2 hexadecimal text; none when it is not one.
std::optional<std::vector<unsigned>> ucs2_values(std::string_view hex) {
  // An empty text passes and gives an empty list, not a failure.
  if (hex.size() % 4 != 0) return std::nullopt;
  std::vector<unsigned> values;
  for (size_t i = 0; i < hex.size(); i += 4) {
    unsigned value = 0;
    for (size_t j = i; j < i + 4; ++j) {
      char c = hex[j];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
      else return std::nullopt;
      // Builds the value digit by digit: "0041" runs through 0, 0, 4 and 65.
      value = value * 16 + digit;
    }
    values.push_back(value);
  }
  return values;
}

// `format` must take exactly one unsigned value. "00410042" gives "41;42" with %x and "65;66" with
// %u. Text that is not in groups of four hexadecimal digits comes back escaped instead.
std::string joined_values(std::string_view hex, const char* format) {
  auto values = ucs2_values(hex);
  if (!values) return html_escape(hex);
  std::string joined;
  for (size_t i = 0; i < values->size(); ++i) {
    if (i > 0) joined += ';';
    char number[16];
    std::snprintf(number, sizeof number, format, (*values)[i]);
    joined += number;
  }
  return joined;
}

}  // namespace

std::string ucs2_to_html_references(std::string_view hex) {
  // The values are used only as a check. After it the text holds nothing but hexadecimal digits,
  // so the groups can be copied unescaped: "0041" becomes "&#x0041;".
  if (!ucs2_values(hex)) return html_escape(hex);
  std::string references;
  for (size_t i = 0; i < hex.size(); i += 4) {
    references += "&#x";
    references += hex.substr(i, 4);
    references += ';';
  }
  return references;
}

std::string ucs2_to_hex_values(std::string_view hex) { return joined_values(hex, "%x"); }

std::string ucs2_to_decimal_values(std::string_view hex) { return joined_values(hex, "%u"); }

std::string decode_space_marks(std::string_view text) {
  std::string decoded;
  size_t position = 0;
  while (true) {
    size_t mark = text.find("*^*", position);
    // With no further mark the length is npos, which takes the rest of the text. "a*^*b" becomes
    // "a b".
    decoded += text.substr(position, mark == std::string_view::npos ? mark : mark - position);
    if (mark == std::string_view::npos) return decoded;
    decoded += ' ';
    position = mark + 3;
  }
}

namespace {

// The address of the list page that starts at `start`, in the page's form.
std::string page_address(const std::string& page, int user_id, const std::string& extra, int start) {
  std::string id = std::to_string(user_id);
  std::string at = std::to_string(start);
  // Each page expects its parameters in its own order, so the name must match exactly. Other
  // names, including these with a leading slash that is not listed, get the last form.
  if (page == "smsPhone.html") return html_escape(page + "?" + id + "&" + extra + "&" + at + "&5");
  if (page == "smsSent.html" || page == "/smsSent.html") return html_escape(page + "?" + id + "&" + at);
  if (page == "smsEditgrp.html") {
    // `extra` sits in a script string inside an attribute, so it is escaped for the script first
    // and the whole address for HTML after.
    return html_escape("javascript:editgrp('" + page + "?" + id + "','" + script_string_escape(extra) + "','" +
                       at + "');");
  }
  if (page == "smsInbox.html") return html_escape(page + "?" + id + "&" + at + "&" + extra);
  return html_escape(page + "?" + id + "&" + extra + "&" + at);
}

// Address and label go in unchanged: page_address has already escaped the one, and the labels hold
// ready entities.
void page_link(std::string& out, const std::string& address, const std::string& label) {
  out += "<a href=\"" + address + "\" style=\"color:#336799\">" + label + "</a>&nbsp;\n";
}

}  // namespace

void print_page_navigator(std::string& out, const std::string& page, int start, int total, int user_id,
                          const std::string& extra) {
  if (total < 0) total = 0;
  // Rounds up without adding to the total, so a large total cannot overflow: 25 entries make 3
  // pages, 20 make 2.
  int pages = total / 10 + (total % 10 != 0 ? 1 : 0);
  if (pages <= 1) return;
  if (start < 1) start = 1;
  // Expects the first entry of a page as start: 1 gives page 1, and 11 gives 21 / 10 = 2.
  out += "<span class=\"navigator\">Page " + std::to_string((start + 10) / 10) + " of " + std::to_string(pages) +
         "&nbsp;&nbsp;\n";
  // Links come in blocks of ten pages, or 100 entries. Start 121 gives base 100, so pages 11 to 20
  // are offered.
  int base = (start / 100) * 100;
  if (start >= 100) {
    page_link(out, page_address(page, user_id, extra, 1), "&lt;&lt; First");
    // The first page of the block before: base 200 leads to 101.
    page_link(out, page_address(page, user_id, extra, base - 99), "&lt;");
  }
  int written = 0;
  for (int i = 0; i < 10; ++i) {
    int number = (base + 10 * i) / 10 + 1;
    if (number > pages) break;
    int page_start = base + 10 * i + 1;
    // Only an exact page start is shown bold; a start inside a page leaves all the numbers as
    // links.
    if (page_start == start) {
      out += "<b style=\"color:#003466\">" + std::to_string(number) + "</b>&nbsp;\n";
    } else {
      page_link(out, page_address(page, user_id, extra, page_start), std::to_string(number));
    }
    ++written;
  }
  // More pages follow only if the block is full and entries remain beyond it. At base 0 with 250
  // entries the links go to 101 and, for page 25, to 241.
  if (written == 10 && base + 100 < total) {
    page_link(out, page_address(page, user_id, extra, base + 101), "&gt;");
    page_link(out, page_address(page, user_id, extra, pages * 10 - 9), "Last &gt;&gt;");
  }
  std::string prefix = script_string_escape(page + "?" + std::to_string(user_id));
  // Both controls share this call. It reads this.form, so the caller must print the navigator
  // inside a form.
  std::string call = html_escape("submitpg('" + prefix + "','" + script_string_escape(extra) + "',this.form.pg_no)");
  out += "<input type=\"text\" name=\"pg_no\" size=\"3\" onchange=\"" + call + "\">\n";
  out += "<input type=\"button\" value=\"Go\" onclick=\"" + call + "\">\n";
  out += "<input type=\"hidden\" name=\"max_pg_no\" value=\"" + std::to_string(pages) + "\">\n</span>\n";
}

void print_page_links(std::string& out, const std::string& page, int user_id, int start, int total,
                      int entries_per_page) {
  // Any size other than 5 counts as 10. A block has as many links as a page has entries, so it
  // spans 25 or 100 entries.
  if (entries_per_page != 5) entries_per_page = 10;
  int links_per_block = entries_per_page;
  int block = entries_per_page * links_per_block;
  if (total <= entries_per_page) return;
  if (start < 1) start = 1;
  // Taking 1 off first puts the last entry of a block in that block: with 5 per page, start 25
  // gives base 0 and start 26 gives 25.
  int base = ((start - 1) / block) * block;
  auto address = [&](int at) {
    return html_escape(page + "?" + std::to_string(user_id) + "&" + std::to_string(at));
  };
  out += "Pages: ";
  if (base > 0) page_link(out, address(base - block + 1), "&lt;&lt;");
  for (int i = 0; i < links_per_block; ++i) {
    int page_start = base + i * entries_per_page + 1;
    if (page_start > total) break;
    // page_start is one past a multiple of the page size, so the division counts the pages before
    // it: 26 / 5 + 1 = 6.
    std::string label = std::to_string(page_start / entries_per_page + 1);
    if (page_start == start) {
      out += "<b style=\"color:#003466\">" + label + "</b>&nbsp;\n";
    } else {
      page_link(out, address(page_start), label);
    }
  }
  // With base 25, block 25 and 60 entries, 50 is below 60, so the link leads to 51.
  if (base + block < total) page_link(out, address(base + block + 1), "&gt;&gt;");
  out += '\n';
}

}  // namespace zept::pagefill
