/*
 * Packs a SessionRecord into a fixed-size record and reads it back, singly or as a run of records
 * from a file. Both directions go through StoredSession and the offsets in kFields, so a layout
 * change belongs in that table.
 */
#include "wire/session_record.h"

#include <fstream>
#include <iterator>

#include "unit_path.h"
#include "wire/fixed_layout.h"

namespace zept {
namespace {

// The stored form: auth as its 16-bit word.
struct StoredSession {
  std::string ip;
  std::string user;
  int32_t id = 0;
  uint16_t auth = 0;
};

constexpr FixedField<StoredSession, std::string> kFields[] = {
    {"ip", 0, kSessionTextRoom, &StoredSession::ip},
    {"user", 50, kSessionTextRoom, &StoredSession::user},
    {"id", 100, 4, &StoredSession::id},
    {"auth", 104, 2, &StoredSession::auth},
};
// Checks the offsets and sizes against the record size at compile time; the last field ends at 106
// of 108 bytes.
static_assert(fixed_layout_is_sound(kFields, kSessionRecordSize));

}  // namespace

std::string encode_session_record(const SessionRecord& record) {
  StoredSession stored{record.ip.substr(0, kSessionTextRoom - 1), record.user.substr(0, kSessionTextRoom - 1),
                       record.id, static_cast<uint16_t>(record.auth)};
  return encode_fixed(stored, kSessionRecordSize, kFields);
}

std::optional<SessionRecord> decode_session_record(std::string_view bytes) {
  StoredSession stored;
  if (!decode_fixed(bytes, kSessionRecordSize, kFields, stored)) return std::nullopt;
  // The casts keep the 16-bit pattern: an auth of -1 is stored as 0xFFFF and comes back as -1.
  return SessionRecord{stored.ip, stored.user, stored.id, static_cast<int16_t>(stored.auth)};
}

std::vector<SessionRecord> decode_session_file(std::string_view bytes) {
  std::vector<SessionRecord> records;
  // An incomplete record at the end is left out: 250 bytes give two records, and the last 34 bytes
  // are ignored.
  for (size_t at = 0; at + kSessionRecordSize <= bytes.size(); at += kSessionRecordSize) {
    records.push_back(*decode_session_record(bytes.substr(at, kSessionRecordSize)));
  }
  return records;
}

std::vector<SessionRecord> read_session_file() {
  std::ifstream file(unit_path(kSessionFile), std::ios::binary);
  if (!file) return {};
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return decode_session_file(bytes);
}

}  // namespace zept
