// The settings notices pushpost takes on /var/run/UNIXSOCKETHTTP (each as
// text with its NUL, from an unbound socket, no answer):
//
//   "set-sms 1 <key> <value>^|^"   cfgd: one server setting of modem 1
//   "set-sms-timer  <n>^|^"        msgcore: the push interval in seconds
//
// The words before the value are ended by one blank; the value runs to the
// first "^|^", so it may hold blanks but never "^|^" or a NUL.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept {

// The most pushpost reads of one datagram on its socket.
inline constexpr size_t kPushCommandLimit = 512;

// "set-sms 1 <key> <value>^|^" and its NUL, ready to send. Empty when the
// notice cannot carry it: an empty key, a key holding a blank, "^|^" or a
// NUL, a value holding "^|^" or a NUL, or a notice longer than pushpost reads.
std::string encode_push_setting(std::string_view key, std::string_view value);

// "set-sms-timer  <interval>^|^" and its NUL, the form msgcore sends.
std::string encode_push_timer(std::string_view interval);

struct PushSetting {
  int modem = 0;      // the number after "set-sms" as atoi reads it
  std::string key;
  std::string value;  // up to the first "^|^"
};

// A "set-sms <m> <key> <value>^|^" notice (the text up to its first NUL);
// none for any other text or one that lacks a word or the closing "^|^".
std::optional<PushSetting> decode_push_setting(std::string_view datagram);

// The interval of a "set-sms-timer <n>^|^" notice (blanks before n skipped;
// n as atoi reads it); none for any other text or one without "^|^".
std::optional<int> decode_push_timer(std::string_view datagram);

}  // namespace zept
