// The requests txvault serves and its one reply. Every datagram is text with
// its NUL; txvault reads at most kOutboxRequestMaxBytes of a request.
//
//   /var/run/SQL_SMS       msgcore -> txvault   "add <record path>" (the record: outbox_record.h)
//   /var/run/SQL_HTML_CM   pages   -> txvault   "display <user> <offset>"  (0-based row offset)
//                          cfgd    -> txvault   "clear <user>"
//   /var/run/SQL_HTML_CM_TEMP  txvault -> pages  "<count> <page path>" (the page: outbox_page.h)
//
// A user name is one word; "admin" stands for every user. msgcore's record
// paths are pending names (outbox_pending.h), taken even when "add" is lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wire/page_file.h"

namespace zept {

inline constexpr size_t kOutboxRequestMaxBytes = 300;
// What the page renderer reads of a display reply.
inline constexpr size_t kOutboxPageReplyMaxBytes = 100;

std::string encode_outbox_add(std::string_view record_path);
std::string encode_outbox_display(std::string_view user, int64_t offset);
std::string encode_outbox_clear(std::string_view user);

enum class OutboxRequestKind { add, display, clear };

struct OutboxRequest {
  OutboxRequestKind kind = OutboxRequestKind::add;
  std::string argument;  // the record path ("add") or the user name
  int64_t offset = 0;    // "display" only
};

// Reads a request up to its NUL. "add" takes the rest of the text as the
// path; "display" and "clear" take the next word as the user; a display
// offset that is missing or negative is 0. None for an empty path or user,
// an offset that is not a whole number, and any other text.
std::optional<OutboxRequest> decode_outbox_request(std::string_view bytes);

// The display reply: entries visible to the user and the page file
// (wire/page_file.h).
using OutboxPageReply = PageReply;

}  // namespace zept
