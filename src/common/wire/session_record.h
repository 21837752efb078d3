// The web session file /var/run/.session_file: a flat run of 108-byte
// records, one per logged-in user name, at most 20. formgate writes them at
// login; the web programs' command client reads them to check that a user id
// has a session; cfgd empties the file when the unit's address changes.
//   ip    50 bytes  NUL-terminated text, the client's IPv4 address
//   user  50 bytes  NUL-terminated text
//   id    4 bytes   signed, big-endian
//   auth  2 bytes   signed, big-endian (0)
//   two bytes of zero padding
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr const char* kSessionFile = "/var/run/.session_file";
inline constexpr size_t kSessionRecordSize = 108;
inline constexpr size_t kSessionTextRoom = 50;  // a text keeps one byte for its NUL
inline constexpr size_t kMaxSessions = 20;

struct SessionRecord {
  std::string ip;
  std::string user;
  int32_t id = 0;
  int16_t auth = 0;
};

// Texts longer than 49 bytes are cut.
std::string encode_session_record(const SessionRecord& record);
// None for fewer than 108 bytes.
std::optional<SessionRecord> decode_session_record(std::string_view bytes);
// Every whole record of a session file's bytes, in order.
std::vector<SessionRecord> decode_session_file(std::string_view bytes);

// The records of /var/run/.session_file; empty when it is missing.
std::vector<SessionRecord> read_session_file();

}  // namespace zept
