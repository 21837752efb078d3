// pushpost's work between datagrams: its settings, the interval timer's
// trigger, the commands of its socket and the posts themselves.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol.h"

namespace zept::pushpost {

inline constexpr size_t kSettingLimit = 99;

struct ClientSettings {
  int interval = 0;   // seconds; 0: no timer
  int protocol = 1;   // 1 HTTP, 0 TCP; others send nothing
  bool enabled = false;
  std::string hostname;
  std::string port = "80";
  std::string default_page;
  bool send_enc = false;
  bool authentication = false;
  std::string username;
  std::string password;
};

// The settings at start-up, from /var/config/http_server_conf (interval,
// protocol, status) and /var/config/http_server_conf_1 (the server). `status`
// tells whether the key "status" was there at all.
ClientSettings load_settings(bool& status_present);

// A copy of a body for a log: the password of the credentials part (and the
// password itself wherever it stands) replaced by asterisks.
std::string masked_body(std::string_view body, const ClientSettings& settings);

// One record of modes 1 and 2: "^|^"-separated modem, sender, date, time,
// text (and the encoding in mode 2).
struct PushRecord {
  std::string modem, sender, date, time, text, encoding;
};
// None when the record has too few fields.
std::optional<PushRecord> parse_push_record(std::string_view record, int mode);
// The body pushpost builds itself for modes 1 and 2.
std::string record_body(const std::vector<PushRecord>& records, int mode, const ClientSettings& settings);

class PushClient {
 public:
  using Sender = std::function<void(std::string_view bytes)>;
  using TimerArm = std::function<void(int seconds)>;  // 0 stops it

  PushClient(ClientSettings settings, Sender to_rxvault, TimerArm arm_timer)
      : settings_(std::move(settings)), to_rxvault_(std::move(to_rxvault)), arm_timer_(std::move(arm_timer)) {}

  // One command of the socket.
  void handle_command(std::string_view datagram);
  // The interval timer expired.
  void timer_fired();
  // "req_sms_data <interval>" to rxvault.
  void request_data();

  // True once a command asked pushpost to end.
  bool end_requested() const { return end_requested_; }
  const ClientSettings& settings() const { return settings_; }

  // One post of a prepared body by the configured protocol; true on
  // success. `reason` tells why it failed.
  bool post_body(std::string_view body, std::string& reason);

  // Unit seconds of the waits (tests shorten nothing here; the time scale
  // does): the connection, each answer read of HTTP, the TCP answer.
  double connect_wait = 30;
  double http_read_wait = 30;
  double tcp_answer_wait = 20;

 private:
  void apply_setting(const std::string& key, const std::string& value);
  void set_timer(int interval);
  void send_nonpolling_to_server(const std::string& path);
  void post_record(const std::string& record);
  void post_record_file(const std::string& path);
  bool http_post(std::string_view body, std::string& reason);
  bool tcp_post(std::string_view body, std::string& reason);

  ClientSettings settings_;
  Sender to_rxvault_;
  TimerArm arm_timer_;
  bool busy_ = false;
  bool end_requested_ = false;
};

}  // namespace zept::pushpost
