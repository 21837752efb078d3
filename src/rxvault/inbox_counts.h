// /var/run/inbox_count: eight 32-bit big-endian row counts, entry i-1 for
// modem i, read by the web pages.
#pragma once

#include <cstdint>

namespace zept::rxvault {

inline constexpr const char* kInboxCountsPath = "/var/run/inbox_count";
inline constexpr int kInboxCountEntries = 8;

// Creates the file with eight copies of `count` when it is missing.
bool create_inbox_counts_if_missing(int32_t count);

// Writes the row count of the 1-based modem into its entry, in place; a
// missing file is not re-created. False when nothing was written.
bool update_inbox_count(int modem_number, int64_t count);

}  // namespace zept::rxvault
