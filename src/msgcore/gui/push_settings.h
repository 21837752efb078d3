// The push delivery settings ("set-sms-http"): the push interval and the
// switch that turns delivery to the customer's server on and off, and the
// server's writer of key=value settings files.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zept::msgcore {

inline constexpr const char* kHttpServerConf = "/var/config/http_server_conf";
inline constexpr const char* kPushClientProgram = "/bin/pushpost";

// The server's key writer: in the key=value file at unit path `path` the
// first line beginning with "<key>=" becomes "<key>=<value>", or that line is
// appended; a missing file is created with the one line. The file is
// replaced whole. False when the file cannot be read or replaced, or when
// the value holds a line break (it would add a line of its own).
bool write_server_key(std::string_view path, std::string_view key, std::string_view value);

// What switching push delivery sets in motion, apart from the file.
struct PushControl {
  // One datagram to the push client (pushpost); a client that does not run
  // does not get it.
  std::function<void(std::string_view bytes)> to_push_client;
  // The type-4 message to the inbox daemon: 1 push delivery on, 0 off.
  std::function<void(int on)> tell_inbox;
  // Ends every running push client.
  std::function<void()> stop_push_client;
  // Starts the push client in the background.
  std::function<void()> start_push_client;
};
// The unit's own: the sockets of pushpost and rxvault, "killall -TERM
// pushpost", and "<root>/bin/pushpost" with its output to /dev/null.
PushControl unit_push_control();

// "set-sms-http set-sms-timer <t> ": tells pushpost the interval, then keeps
// it as "timeout". "SUCCESS"; "ERROR" for a missing or empty value, a value
// holding a line break, or a file that cannot be written.
std::string set_sms_timer(std::string_view fields, const PushControl& control);

// "set-sms-http set-sms-status <enable|disable> ": keeps the value as
// "status"; from "enable" to "disable" stops push delivery, from "disable"
// to "enable" starts it. "SUCCESS"; "ERROR" for another value or a file that
// cannot be written (then nothing is switched).
std::string set_sms_status(std::string_view fields, const PushControl& control);

}  // namespace zept::msgcore
