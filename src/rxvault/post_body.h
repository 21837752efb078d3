// The post body of one push delivery: the queued entries in the XML form
// (HTTP) or the line form (TCP), with the settings that shape them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zept::rxvault {

// The entries of one body may use this much; the body buffer holds more.
inline constexpr size_t kEntriesLimit = 56000;
inline constexpr size_t kBodyBufferSize = 68000;

struct NonPollingSettings {
  bool enabled = false;  // http_server_conf "status" is "enable"
  int protocol = 1;      // 1 HTTP (XML form), 0 TCP (line form)
  std::string hostname;
  std::string port = "80";
  std::string default_page;
  bool authentication = false;
  std::string username;
  std::string password;
  bool send_enc = false;
  bool send_msgindex = false;
  int max_msgs = 1;  // 0 or less: no limit
};

// Reads the settings afresh from /var/config/http_server_conf and
// /var/config/http_server_conf_1, logging the keys that fall back.
NonPollingSettings read_nonpolling_settings();

// One row of the undelivered queue.
struct QueuedEntry {
  int64_t key = 0;
  std::string modem_index;
  std::string number;
  std::string date;
  std::string time;
  std::string text;
  std::string enc_type;
};

// "Extended ASCII" (line form) or "Extended%20ASCII" (XML form) for class 1,
// "Unicode" for 2, "ASCII" otherwise.
const char* encoding_flag(const std::string& enc_type, bool xml_form);

// The modem field: "<modem>:<own number>" when the modem is 1 to 8 and its
// sim_number (from `own_number`, given the 1-based modem) is longer than 3
// characters, else the modem alone.
std::string modem_field(const std::string& modem_index,
                        const std::function<std::string(int)>& own_number);

// The sim_number of /var/config/mdm<modem - 1>_initstrings ("" when none).
std::string unit_own_number(int modem);

struct PostBody {
  std::string text;          // empty when no entry went in
  int rows = 0;              // rows looked at (every row of the selection)
  int count = 0;             // entries in the body
  int overflow_at = 0;       // the entry number that did not fit, 0 if none
  int64_t first_key = -1;    // the smallest and largest key of the entries
  int64_t last_key = -1;
  bool holds_entries() const { return count > 0; }
};

// Builds the body of `rows` (in queue order): the entries in order until one
// would take the entries past kEntriesLimit; that one and every later row
// stay out. XML texts are made XML-safe.
PostBody build_post_body(const std::vector<QueuedEntry>& rows, const NonPollingSettings& settings,
                         const std::function<std::string(int)>& own_number);

}  // namespace zept::rxvault
