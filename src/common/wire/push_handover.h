// The two files rxvault hands a post over in (both hold the credentials in
// clear, so they are made afresh for the owner only, mode 0600, each text
// followed by its NUL):
//
//   /var/run/inbox_sms_post_1          the complete post body; pushpost posts
//                                      it and deletes it
//   /var/run/undelivered_sms_uquery_1  the statement that deletes the posted
//                                      entries; rxvault runs it on success
//
// The statement names only the range of queue keys. Its reader takes that
// range from the one form its writer makes and deletes with bound values, so
// a file changed by anyone else can never run other SQL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr const char* kPushBodyFile = "/var/run/inbox_sms_post_1";
inline constexpr const char* kPushDeleteFile = "/var/run/undelivered_sms_uquery_1";
// The largest body rxvault writes (the entries use at most 56000 of it).
inline constexpr size_t kPushBodyLimit = 68000;

struct KeyRange {
  int64_t first = 0;
  int64_t last = 0;
  bool operator==(const KeyRange&) const = default;
};

// "delete from undelivered where msg_key between <first> and <last>".
std::string encode_delivered_range(KeyRange range);

// The range of a statement in exactly that form (text up to its first NUL;
// first <= last); none for anything else.
std::optional<KeyRange> decode_delivered_range(std::string_view text);

// Writes `text` and its NUL to the unit path as a fresh file of mode 0600
// (whatever stood there, a link included, is removed first). False on any
// failure, and then no file is left.
bool write_handover_file(std::string_view path, std::string_view text);

// The text of a hand-over file up to its first NUL; none when it cannot be
// opened or read, or holds more than `limit` bytes.
std::optional<std::string> read_handover_file(std::string_view path, size_t limit);

}  // namespace zept
