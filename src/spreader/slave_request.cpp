/*
 * Builds the one-line send request for a slave from separately made pieces, and hides the password
 * in a line meant for tracing. The head, the recipient items and the text are escaped as they are
 * made, so request_line only joins them and request_line_size can work from the lengths of the
 * finished pieces. No state is kept between calls.
 */
#include "slave_request.h"

#include "wire/send_request_params.h"

namespace zept::spreader {
namespace {

constexpr std::string_view kTextWord = "&text=";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kPasswordWord = "&passwd=";
constexpr std::string_view kPasswordMask = "********";

bool needs_escape(unsigned char c) { return c == '%' || c == '&' || c == ' ' || c < 0x20 || c == 0x7f; }

}  // namespace

std::string request_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // The unsigned value keeps both table indexes within 0..15: '&' is 0x26 and becomes "%26".
    // Bytes from 0x80 up pass unescaped.
    unsigned char u = static_cast<unsigned char>(c);
    if (!needs_escape(u)) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 0x0f];
  }
  return out;
}

std::string request_head(const RequestHead& head) {
  return "/sendmsg?user=" + request_value(head.username) + std::string(kPasswordWord) +
         request_value(head.password) + "&cat=4&enc=" + std::to_string(head.encoding) +
         "&priority=" + std::to_string(head.priority) + "&to=";
}

std::string grouped_hex(std::string_view hex) { return group_hex_text(hex); }

std::string request_text(int encoding, std::string_view job_text) {
  return request_value(encoding >= 2 ? grouped_hex(job_text) : std::string(job_text));
}

// request_value leaves quotes and commas alone, so a number has to pass this test before
// recipient_item wraps it.
bool is_listable_number(std::string_view number) {
  return !number.empty() && number.find_first_of("\",") == std::string_view::npos;
}

std::string recipient_item(std::string_view number) { return "\"" + request_value(number) + "\","; }

// Two three-digit numbers make 12 characters of items; with a head of 60 and a text of 5 the line
// takes 60 + 11 + 6 + 5 + 2 = 84.
size_t request_line_size(size_t head, size_t items, size_t text) {
  // The last item's comma goes.
  return head + (items > 0 ? items - 1 : 0) + kTextWord.size() + text + kLineEnd.size();
}

std::string request_line(std::string_view head, std::string_view items, std::string_view text) {
  std::string line(head);
  if (!items.empty()) line += items.substr(0, items.size() - 1);
  line += kTextWord;
  line += text;
  line += kLineEnd;
  return line;
}

std::string masked_request(std::string_view line) {
  // In a line from request_head the first match is the real one, since an '&' inside the username
  // was written as %26; for the same reason the next '&' ends the password.
  size_t at = line.find(kPasswordWord);
  if (at == std::string_view::npos) return std::string(line);
  size_t value = at + kPasswordWord.size();
  size_t end = line.find('&', value);
  std::string out(line.substr(0, value));
  out += kPasswordMask;
  if (end != std::string_view::npos) out += line.substr(end);
  return out;
}

}  // namespace zept::spreader
