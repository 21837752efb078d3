// The push client's server settings: written to the files rxvault and
// pushpost read at start, and told to a running pushpost at once.
#include "interface_api_handlers.h"

#include <string_view>

#include "cli_common_api.h"
#include "datagram.h"
#include "handler_support.h"
#include "setting_words.h"
#include "unit_processes.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/push_setting.h"

namespace zept::cfgd {
namespace {

// pushpost keeps this much of a text setting; a longer one would be cut.
constexpr size_t kPushTextLimit = 99;
// What pushpost takes for an empty default page.
constexpr std::string_view kEmptyPageWord = "]NULL[";

bool is_flag(std::string_view word) { return is_one_of(word, {"0", "1"}); }
bool is_count(std::string_view word) { return is_decimal_in_range(word, 0, 99999); }
bool is_push_text(std::string_view word) {
  return word.size() <= kPushTextLimit && !encode_push_setting("value", word).empty();
}

bool is_nonzero_number(const std::string& text) {
  auto number = parse_whole_number<long>(text);
  return number && *number != 0;
}

// No answer comes, and none is awaited: without push delivery nobody listens.
void notify_push_client(std::string_view key, std::string_view value) {
  std::string notice = encode_push_setting(key, value);
  if (!notice.empty()) send_unix_once(endpoints::kPushpostSocket, notice);
}

// pushpost cannot be asked whether a post is under way; give one the time to
// end (three checks a second apart), unless no push client runs at all.
void wait_for_quiet_push_client() {
  for (int check = 0; check < 3; ++check) {
    if (unit_processes_named("pushpost").empty()) return;
    pause_seconds(1);
  }
}

bool write_server_key(const char* key, const std::string& value) {
  return cli_set_key_value(kPushServerFile, key, value) == 1;
}

std::string set_push_info(const CommandWords& words) {
  const std::string& item = words[3];
  const std::string& value = words[4];
  if (item == "authentication") {
    if (words.size() != 5 && words.size() != 7) return kError;
    if (value != "enable") {
      if (!is_state_word(value)) return kError;
      if (!write_server_key("authentication", "0")) return kError;
      notify_push_client("authentication", "0");
      return kSuccess;
    }
    if (words.size() != 7) return kError;
    std::string username = value_or_empty(words[5]);
    // Kept as given: pushpost sends it to the customer's server.
    std::string password = value_or_empty(words[6]);
    if (!is_push_text(username) || !is_push_text(password)) return kError;
    if (!write_server_key("authentication", "1") || !write_server_key("username", username) ||
        !write_server_key("password", password))
      return kError;
    notify_push_client("authentication", "1");
    notify_push_client("username", username);
    notify_push_client("password", password);
    return kSuccess;
  }
  if (words.size() != 5) return kError;
  if (item == "default-page") {
    std::string page = value == kEmptyPageWord ? std::string() : value_or_empty(value);
    if (!is_push_text(page)) return kError;
    if (!write_server_key("default-page", page)) return kError;
    notify_push_client("default_page", page.empty() ? kEmptyPageWord : std::string_view(page));
    return kSuccess;
  }
  if (item == "send-enc") {
    if (!is_flag(value) || !write_server_key("send-enc", value)) return kError;
    notify_push_client("send_enc", value);
    return kSuccess;
  }
  if (item == "send_msgindex") return is_flag(value) && write_server_key("send_msgindex", value) ? kSuccess : kError;
  if (item == "max_msgs") return is_count(value) && write_server_key("max_msgs", value) ? kSuccess : kError;
  if (item == "protocol") {
    if (!is_flag(value)) return kError;
    wait_for_quiet_push_client();
    notify_push_client("protocol", value);
    return cli_set_key_value(kPushStateFile, "protocol", value) == 1 ? kSuccess : kError;
  }
  // The interval is msgcore's ("set-sms-http set-sms-timer"); nothing else is
  // set here, and a change not made is no success.
  return kError;
}

std::string get_push_info(const CommandWords& words) {
  const std::string& item = words[3];
  if (item == "authentication") {
    if (words.size() == 4) return is_nonzero_number(stored_value(kPushServerFile, "authentication")) ? "checked" : "";
    if (words.size() == 5 && words[4] == "username") return stored_value(kPushServerFile, "username");
    // A stored password is never read back.
    if (words.size() == 5 && words[4] == "password") return "";
    return kError;
  }
  if (words.size() != 4) return kError;
  if (is_one_of(item, {"default-page", "send-enc", "send_msgindex"})) return stored_value(kPushServerFile, item);
  if (item == "max_msgs") {
    std::string count;
    return cli_get_key_value(kPushServerFile, "max_msgs", count) == 1 ? count : "1";
  }
  if (item == "protocol") return is_nonzero_number(stored_value(kPushStateFile, "protocol")) ? "HTTP" : "TCP";
  if (item == "timeout") return stored_value(kPushStateFile, "timeout");
  return kError;
}

}  // namespace

std::string http_recv_api_host(const CommandWords& words, CfgdContext&) {
  if (word_at(words, 2) != "status") return kError;
  if (is_set_form(words, 4)) {
    // pushpost ends itself on any value but "enable".
    if (!is_state_word(words[3])) return kError;
    if (cli_set_key_value(kPushStateFile, "status", words[3]) != 1) return kError;
    notify_push_client("status", words[3]);
    return kSuccess;
  }
  if (is_get_form(words, 3)) return stored_value(kPushStateFile, "status") == "enable" ? "checked" : "";
  return kError;
}

std::string http_recv_api_host_port(const CommandWords& words, CfgdContext&) {
  const std::string& key = word_at(words, 2);
  if (!is_one_of(key, {"hostname", "port"})) return kError;
  if (is_set_form(words, 4)) {
    std::string value = value_or_empty(words[3]);
    if (!value.empty()) {
      bool valid = key == "port" ? is_decimal_in_range(value, 1, 65535)
                                 : is_host_or_address(value) && value.size() <= kPushTextLimit;
      if (!valid) return kError;
    }
    if (!write_server_key(key.c_str(), value)) return kError;
    notify_push_client(key, value);
    return kSuccess;
  }
  if (is_get_form(words, 3)) return stored_value(kPushServerFile, key);
  return kError;
}

std::string http_recv_api_info(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "set" && words.size() >= 5) return set_push_info(words);
  if (verb == "get" && words.size() >= 4) return get_push_info(words);
  return kError;
}

}  // namespace zept::cfgd
