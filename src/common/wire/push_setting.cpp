/*
 * Writes and reads two settings notices, one for a key and its value and one for the push
 * interval. The setting encoder refuses, with an empty string, what its decoder could not read
 * back unchanged, so callers need to test for that before sending. Both decoders cut at the first
 * NUL, take blank-ended words from the front and end the value at the first field delimiter.
 */
#include "wire/push_setting.h"

#include <cstdlib>

#include "datagram.h"
#include "fields.h"

namespace zept {
namespace {

constexpr std::string_view kSettingWord = "set-sms";
// The setting word is a prefix of this one, so the decoders compare whole words and not
// beginnings.
constexpr std::string_view kTimerWord = "set-sms-timer";

bool holds(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// The word up to the next blank; false when no blank follows.
bool take_word(std::string_view& text, std::string_view& word) {
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  word = text.substr(0, blank);
  text.remove_prefix(blank + 1);
  return true;
}

int leading_number(std::string_view text) { return std::atoi(std::string(text).c_str()); }

}  // namespace

std::string encode_push_setting(std::string_view key, std::string_view value) {
  // A blank in the key would move its tail into the value: key "a b" with value "c" would read
  // back as "a" and "b c". The NUL needs its explicit length, since a view made from "\0" alone is
  // empty and is found in every text.
  if (key.empty() || holds(key, " ") || holds(key, kFieldDelimiter) || holds(key, std::string_view("\0", 1)))
    return {};
  if (holds(value, kFieldDelimiter) || holds(value, std::string_view("\0", 1))) return {};
  std::string text = std::string(kSettingWord) + " 1 " + std::string(key) + " " + std::string(value) +
                     std::string(kFieldDelimiter);
  // The added 1 counts the NUL, so the text itself may have at most 511 bytes.
  if (text.size() + 1 > kPushCommandLimit) return {};
  return with_nul(text);
}

std::string encode_push_timer(std::string_view interval) {
  return with_nul(std::string(kTimerWord) + "  " + std::string(interval) + std::string(kFieldDelimiter));
}

std::optional<PushSetting> decode_push_setting(std::string_view datagram) {
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  std::string_view word, modem, key;
  if (!take_word(text, word) || word != kSettingWord) return std::nullopt;
  if (!take_word(text, modem) || !take_word(text, key)) return std::nullopt;
  size_t end = text.find(kFieldDelimiter);
  if (end == std::string_view::npos) return std::nullopt;
  return PushSetting{leading_number(modem), std::string(key), std::string(text.substr(0, end))};
}

std::optional<int> decode_push_timer(std::string_view datagram) {
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  std::string_view word;
  // This takes just one of the two blanks the encoder writes; the other is skipped below.
  if (!take_word(text, word) || word != kTimerWord) return std::nullopt;
  size_t end = text.find(kFieldDelimiter);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view value = text.substr(0, end);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  return leading_number(value);
}

}  // namespace zept
