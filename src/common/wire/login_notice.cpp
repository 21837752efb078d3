/*
 * Packs a login id as text into a record of fixed size and reads it back.
 */
#include "wire/login_notice.h"

#include "whole_number.h"

namespace zept {

std::string encode_login_notice(int32_t id) {
  std::string record = "login " + std::to_string(id);
  // The longest text, "login -2147483648", has 17 characters, so this only pads and a NUL always
  // follows.
  record.resize(kLoginNoticeSize, '\0');
  return record;
}

std::optional<int32_t> decode_login_notice(std::string_view record) {
  if (record.size() != kLoginNoticeSize) return std::nullopt;
  std::string_view text = record.substr(0, record.find('\0'));
  constexpr std::string_view prefix = "login ";
  if (text.substr(0, prefix.size()) != prefix) return std::nullopt;
  return parse_whole_number<int32_t>(text.substr(prefix.size()));
}

}  // namespace zept
