/*
 * Prepares the texts of a push post: escapes message text for XML, percent-encodes the document
 * part of a form body and stars out a secret. Form encoding works on the finished body, entities
 * included, so a message's "&" becomes "&amp;" and then "%26amp%3B".
 */
#include "wire/push_body.h"

namespace zept {
namespace {

constexpr std::string_view kEncodedSet = "\"$&+,/:;=?@ <>#%{}|[]\\^~`";
constexpr char kHex[] = "0123456789ABCDEF";

bool is_white(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

std::string xml_safe_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (char c : text) {
    switch (c) {
      case '%': out += "&#37;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string form_encode_body(std::string_view body) {
  std::string marker = std::string(kXmlDataField) + "<?xml";
  // A bare "XMLDATA=" not followed by "<?xml" does not count as the start; the whole body is then
  // encoded.
  size_t at = body.find(marker);
  size_t plain = at == std::string_view::npos ? 0 : at + kXmlDataField.size();
  std::string out(body.substr(0, plain));
  out.reserve(body.size() + body.size() / 2);
  for (size_t i = plain; i < body.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(body[i]);
    if (is_white(c) || kEncodedSet.find(static_cast<char>(c)) != std::string_view::npos) {
      out += '%';
      // High half first: '<' is 0x3C and becomes "%3C".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string mask_secret(std::string_view text, std::string_view secret) {
  // An empty secret would match at every position without moving `from`, and the loop would never
  // end.
  if (secret.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  while (true) {
    size_t at = text.find(secret, from);
    if (at == std::string_view::npos) break;
    out.append(text.substr(from, at - from));
    out.append(secret.size(), '*');
    from = at + secret.size();
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace zept
