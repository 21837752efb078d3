/*
 * Decodes and encodes the parameters of a send or status request, and converts the recipient lists
 * and grouped hex text that such requests carry. A target is split at '?'; its query then goes
 * pair by pair through decode_form_value into store, which finds the member for a name in
 * kParamFields. The encoder walks the same table, so a new parameter needs one row there.
 * ParamReading decides how '+', a broken escape and "text=" are taken.
 */
#include "wire/send_request_params.h"

#include <array>

namespace zept {
namespace {

struct ParamField {
  std::string_view name;
  std::optional<std::string> SendRequestParams::*value;
};

// The parameters in the order the encoder writes them; the text goes last,
// since the line reading takes it to the end of the line.
constexpr std::array<ParamField, 9> kParamFields{{
    {"user", &SendRequestParams::user},
    {"passwd", &SendRequestParams::passwd},
    {"cat", &SendRequestParams::cat},
    {"enc", &SendRequestParams::enc},
    {"priority", &SendRequestParams::priority},
    {"modem", &SendRequestParams::modem},
    {"id", &SendRequestParams::id},
    {"to", &SendRequestParams::to},
    {"text", &SendRequestParams::text},
}};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Keeps the first value given for a name. A repeat is dropped but still returns true; false means
// that the name is in no row, which the decoder passes over.
bool store(SendRequestParams& params, std::string_view name, std::string value) {
  for (const ParamField& field : kParamFields) {
    if (field.name != name) continue;
    std::optional<std::string>& slot = params.*field.value;
    if (!slot) slot = std::move(value);
    return true;
  }
  return false;
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

RequestTarget split_request_target(std::string_view target) {
  size_t question = target.find('?');
  if (question == std::string_view::npos) return {target, {}};
  // Only the first '?' splits: "/a?b?c" gives "/a" and "b?c".
  return {target.substr(0, question), target.substr(question + 1)};
}

std::optional<std::string> decode_form_value(std::string_view text, ParamReading reading) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && reading == ParamReading::form) {
      out += ' ';
    } else if (c == '%') {
      // A digit missing at the end of the text counts as -1, just like a character that is no hex
      // digit, so "%4" is a broken escape.
      int high = i + 1 < text.size() ? hex_value(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        if (reading == ParamReading::form) return std::nullopt;
        out += c;
        continue;
      }
      // "%2B" gives 2 * 16 + 11 = 43, which is '+'. Adding 2 puts `i` on the second digit, and the
      // loop's own step moves past it.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<SendRequestParams> decode_send_request_params(std::string_view query, ParamReading reading) {
  SendRequestParams params;
  static constexpr std::string_view kLineText = "text=";
  while (!query.empty()) {
    std::string_view pair;
    // Tested only where a pair starts, and on the raw bytes: "id=1&text=a&b" gives the text "a&b".
    // Emptying `query` ends the loop after this pair.
    if (reading == ParamReading::line && query.substr(0, kLineText.size()) == kLineText) {
      pair = query;
      query = {};
    } else {
      size_t amp = query.find('&');
      pair = query.substr(0, amp);
      // The npos case needs its own branch: npos + 1 wraps to 0, and substr(0) would return the
      // same query for ever.
      query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    }
    if (pair.empty()) continue;
    // Splitting happens before decoding, so an escaped '=' or '&' stays part of its name or value.
    // Without '=', the whole pair is the name.
    size_t equals = pair.find('=');
    std::optional<std::string> name = decode_form_value(pair.substr(0, equals), reading);
    std::optional<std::string> value =
        decode_form_value(equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1), reading);
    if (!name || !value) return std::nullopt;
    store(params, *name, std::move(*value));
  }
  return params;
}

std::string encode_form_value(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char c : value) {
    // A plain char may be negative for bytes above 0x7F, and shifting it would index outside kHex.
    // As unsigned, byte 0xE9 gives 14 and 9, so "%E9".
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
                 u == '.' || u == '_' || u == '~';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0x0f];
    }
  }
  return out;
}

std::string encode_send_request(std::string_view path, const SendRequestParams& params) {
  std::string out(path);
  // '?' goes before the first parameter that is set and '&' before the later ones; with none set,
  // the result is the bare path.
  char separator = '?';
  for (const ParamField& field : kParamFields) {
    const std::optional<std::string>& value = params.*field.value;
    if (!value) continue;
    out += separator;
    out += field.name;
    out += '=';
    out += encode_form_value(*value);
    separator = '&';
  }
  return out;
}

std::vector<std::string> split_recipients(std::string_view to) {
  std::vector<std::string> out;
  while (true) {
    size_t comma = to.find(',');
    std::string_view item = trim_blanks(to.substr(0, comma));
    // The size test keeps a lone quote from counting as both ends. Blanks inside the quotes go
    // too, so `" 222 "` gives 222. Commas are split before quotes are looked at, so a quoted comma
    // still separates.
    if (item.size() >= 2 && item.front() == '"' && item.back() == '"') item = trim_blanks(item.substr(1, item.size() - 2));
    if (!item.empty()) out.emplace_back(item);
    if (comma == std::string_view::npos) return out;
    to.remove_prefix(comma + 1);
  }
}

std::string join_recipients(const std::vector<std::string>& numbers) {
  std::string out;
  for (const std::string& number : numbers) {
    // `out` is non-empty after the first number even if that number is empty, because its quotes
    // are written regardless.
    if (!out.empty()) out += ',';
    out += '"';
    out += number;
    out += '"';
  }
  return out;
}

// Drops only ';'; the other characters pass through without a check that they are hex digits.
std::string ungroup_hex_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ';') out += c;
  }
  return out;
}

std::string group_hex_text(std::string_view hex) {
  std::string out;
  out.reserve(hex.size() + hex.size() / 4);
  for (size_t i = 0; i < hex.size(); i += 4) {
    if (i > 0) out += ';';
    // substr stops at the end of the text, so "00480069" gives "0048;0069" and a last group may be
    // shorter than four.
    out += hex.substr(i, 4);
  }
  return out;
}

}  // namespace zept
