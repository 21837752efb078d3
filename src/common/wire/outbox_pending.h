// Outbox record files waiting for txvault (the record: outbox_record.h).
// msgcore moves each whole record file to a pending name before it sends
// "add" with that name (outbox_request.h); the file stays until txvault has
// stored it and removed it. txvault takes every pending record, oldest
// first, at its start and with each "add" it handles, so a record whose
// "add" was never read (txvault down, or killed with the request still in
// its socket) reaches the outbox once txvault is back.
//
//   /var/tmp/outbox_add_<20 digits>   the digits grow with every record
//
// /var/tmp is writable by everyone: only regular files of this program's own
// user are pending records, a name is never reused over anything standing
// there, and links are never followed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr std::string_view kPendingOutboxRecordPrefix = "/var/tmp/outbox_add_";

// Moves the record file at the unit path `record_path` (in /var/tmp) to a new
// pending name. That name as a unit path, or "" when the file could not be
// moved (it then stays where it was).
std::string make_outbox_record_pending(std::string_view record_path);

// True for a unit path of the pending form.
bool is_pending_outbox_record(std::string_view path);

// The unit paths of the pending records, oldest first.
std::vector<std::string> pending_outbox_records();

}  // namespace zept
