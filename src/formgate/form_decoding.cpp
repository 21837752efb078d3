/*
 * Reads a posted body up to its announced length and turns it into name and value pairs. The body
 * is split at "&" before anything is decoded, so an encoded "%26" stays inside its value.
 */
#include "form_decoding.h"

#include "whole_number.h"

namespace zept::formgate {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

FormEntry decode_entry(std::string_view piece) {
  std::string text = decode_form_text(piece);
  // Cut before the split at "=": a NUL in the name drops the value too, one in the value only
  // shortens it.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  size_t equals = text.find('=');
  if (equals == std::string::npos) return {text, ""};
  return {text.substr(0, equals), text.substr(equals + 1)};
}

}  // namespace

size_t content_length_of(const char* text) {
  if (!text) return 0;
  return parse_whole_number<size_t>(text).value_or(0);
}

std::string decode_form_text(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      decoded += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 && hex_digit(text[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      decoded += c;
    }
  }
  return decoded;
}

std::vector<FormEntry> decode_form(std::string_view body) {
  std::vector<FormEntry> entries;
  // Empty pieces count towards the limit: "a=1&&b=2" gives three entries, the middle one without
  // name or value.
  while (!body.empty() && entries.size() < kMaxFormEntries) {
    size_t end = body.find('&');
    entries.push_back(decode_entry(body.substr(0, end)));
    if (end == std::string_view::npos) break;
    body.remove_prefix(end + 1);
  }
  return entries;
}

PostedForm read_posted_form(std::istream& in, size_t length) {
  PostedForm form;
  form.too_large = length > kMaxFormBytes;
  std::string body(form.too_large ? kMaxFormBytes : length, '\0');
  in.read(body.data(), static_cast<std::streamsize>(body.size()));
  // Trimmed to what arrived, or the unused zero bytes of the buffer would be decoded as part of
  // the last entry.
  body.resize(static_cast<size_t>(in.gcount()));
  if (form.too_large) {
    // The entry the limit cut is no entry.
    size_t last = body.rfind('&');
    // An oversized body without any "&" is a single cut entry, so nothing of it is kept.
    body.resize(last == std::string::npos ? 0 : last);
  }
  form.entries = decode_form(body);
  return form;
}

std::string last_value(const std::vector<FormEntry>& entries, std::string_view name) {
  std::string value;
  for (const FormEntry& entry : entries) {
    if (entry.name == name) value = entry.value;
  }
  return value;
}

}  // namespace zept::formgate
