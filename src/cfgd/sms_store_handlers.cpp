// The message stores as cfgd sees them: where their files are, how many
// messages they hold, clearing them, and the number of parts of a long SMS.
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <optional>

#include "big_endian.h"
#include "buildrun.h"
#include "cli_common_api.h"
#include "datagram.h"
#include "handler_support.h"
#include "sms_modem_handlers.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/inbox_page_request.h"
#include "wire/outbox_request.h"

namespace zept::cfgd {
namespace {

constexpr const char* kInboxFile = "/var/Inbox/smsinbox.dat";
constexpr const char* kOutboxKeyFile = "/var/Outbox/key.dat";
constexpr const char* kApiConfFile = "/var/config/api.conf";

// Records of a 32-bit big-endian length and that many bytes, up to a length
// of 0 or the end of the file; a record cut short by the end is not counted.
long count_inbox_records() {
  std::ifstream in(unit_path(kInboxFile), std::ios::binary | std::ios::ate);
  if (!in) return 0;
  const std::streamoff size = in.tellg();
  std::streamoff position = 0;
  long count = 0;
  unsigned char header[4];
  while (size - position >= 4 && in.seekg(position) && in.read(reinterpret_cast<char*>(header), sizeof header)) {
    int32_t length = get_be32_signed(header);
    if (length <= 0 || size - position - 4 < length) break;
    ++count;
    position += 4 + length;
  }
  return count;
}

// The first 32-bit big-endian integer of key.dat; none when the file is
// missing or shorter.
std::optional<int32_t> outbox_key() {
  std::ifstream in(unit_path(kOutboxKeyFile), std::ios::binary);
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return std::nullopt;
  return get_be32_signed(bytes);
}

// One datagram from cfgd's own socket to a store; no answer comes. The
// socket file is made for the send and removed after it.
std::string send_to_store(const char* own_socket, const char* store_socket, const std::string& request) {
  UniqueFd fd = bind_unix_datagram(own_socket);
  if (!fd.valid()) {
    log_printf(LOG_ERR, "cannot bind %s: nothing sent to %s", own_socket, store_socket);
    return kError;
  }
  bool sent = send_unix(fd.get(), store_socket, request);
  ::unlink(unit_path(own_socket).c_str());
  if (!sent) {
    log_printf(LOG_ERR, "cannot send to %s: the store did not get the request", store_socket);
    return kError;
  }
  return kSuccess;
}

}  // namespace

std::string cli_sms_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] != "get" || words.size() != 3) return kError;
  if (words[2] == "inbox") return kInboxFile;
  if (words[2] == "sent") return kOutboxKeyFile;
  return kError;
}

std::string cli_sms_count_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] != "get" || words.size() != 3) return kError;
  if (words[2] == "inbox") return std::to_string(count_inbox_records());
  if (words[2] == "sent") {
    std::optional<int32_t> key = outbox_key();
    if (!key || *key < 0) return kError;
    return std::to_string(*key);
  }
  return "0";
}

std::string spanned_sms_handler(const CommandWords& words, CfgdContext&) {
  if (words[0] == "get" && words.size() >= 2) {
    std::string value;
    return cli_get_key_value(kApiConfFile, "spanned-sms", value) == 1 ? value : "error";
  }
  if (words[0] != "set" || words.size() < 3 || !is_decimal_in_range(words[2], 0, 8)) return "error";
  std::string count = std::to_string(*parse_whole_number<int>(words[2]));
  if (cli_set_key_value(kApiConfFile, "spanned-sms", count) != 1) {
    log_printf(LOG_ERR, "cannot write spanned-sms of %s", kApiConfFile);
    return "error";
  }
  // The reply is not the server's "SUCCESS", so the line is recorded here.
  if (!record_command({"set", "spanned-sms", count}, 2))
    log_printf(LOG_ERR, "cannot rewrite %s: the spanned-sms change is not recorded", kBuildrunFile);
  return "success";
}

std::string clean_outbox(const CommandWords& words, CfgdContext&) {
  if (words.size() != 5) return kError;
  std::string request = encode_outbox_clear(words[4]);
  // txvault reads no more of a request: a longer name would arrive cut.
  if (request.size() > kOutboxRequestMaxBytes) return kError;
  return send_to_store(endpoints::kCfgdOutboxSocket, endpoints::kOutboxPageSocket, request);
}

std::string clean_inbox(const CommandWords& words, CfgdContext&) {
  if (words.size() != 5 || !is_decimal_in_range(words[4], 1, endpoints::kMaxModems)) return kError;
  return send_to_store(endpoints::kCfgdInboxSocket, endpoints::kInboxPageSocket,
                       encode_inbox_clear(*parse_whole_number<int>(words[4])));
}

}  // namespace zept::cfgd
