// A session file of any bytes as a login reads it and changes it: only
// whole records are read, the table never grows past its size, nobody but
// the administrator comes into a full table, and an admitted login holds
// its name's only place.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cgi_common_api.h"
#include "wire/session_record.h"

using namespace zept;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string user = data[0] & 1 ? "admin" : "user" + std::to_string(data[0] % 8);
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<SessionRecord> records = decode_session_file(bytes);
  if (records.size() != bytes.size() / kSessionRecordSize) std::abort();
  const std::vector<SessionRecord> before = records;

  SessionChange change = apply_login(records, {"10.1.2.3", user, 4242, 0});
  if (records.size() > std::max(kMaxSessions, before.size())) std::abort();
  if (!change.written && (records.size() != before.size() || change.result != kSessionTableFull || user == "admin"))
    std::abort();
  if (change.result == kSessionAdded && records.size() != before.size() + 1) std::abort();
  if (change.written) {
    auto own = std::find_if(records.begin(), records.end(), [&](const SessionRecord& r) { return r.user == user; });
    if (own == records.end() || own->id != 4242 || own->ip != "10.1.2.3") std::abort();
  }
  std::string encoded;
  for (const SessionRecord& record : records) encoded += encode_session_record(record);
  if (decode_session_file(encoded).size() != records.size()) std::abort();
  return 0;
}
