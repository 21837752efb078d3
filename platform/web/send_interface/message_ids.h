// Message ids of the send interface: one per accepted request, never given
// twice, across restarts and a status file that was emptied.
#pragma once

#include <cstdint>
#include <optional>

#include "api_status_file.h"

namespace zept::sendapi {

// The last id given, kept beside the status file for when that file is
// gone or empty ("last-id=<n>").
inline constexpr const char* kLastMessageIdFile = "/var/config/api_last_msgid";

// The id after the status file's last record, so that records stay
// consecutive; after the last id given when the file holds none.
uint32_t next_message_id(const ApiStatusFile& status_file);

// Notes `id` as given. False when the note could not be written.
bool remember_message_id(uint32_t id);

}  // namespace zept::sendapi
