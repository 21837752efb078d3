// The web pages' requests on /var/run/INBOXSQL_HTML_CM: "display <modem>
// <start>" writes a page of at most 10 rows to a file under /var/tmp and
// answers "<count> <path>"; "clear <modem>" deletes the modem's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inbox_store.h"

namespace zept::rxvault {

inline constexpr const char* kHtmlCmPath = "/var/run/INBOXSQL_HTML_CM";
inline constexpr const char* kHtmlCmReplyPath = "/var/run/INBOXSQL_HTML_CM_TEMP";

struct PageRequest {
  enum class Kind { display, clear };
  Kind kind = Kind::display;
  int modem = 1;      // 1-based
  int64_t start = 1;  // display: 1-based position of the first row
};

// None for other texts and for a modem number that is not 1 to 8 in digits
// or a page start that is not digits.
std::optional<PageRequest> parse_page_request(std::string_view text);

// One page record: a 32-bit big-endian length, then the columns joined by
// "^|^".
std::string page_record(const std::vector<std::string>& columns);

// Writes the page file; its unit path, or "" when it could not be written.
std::string write_page_file(const std::vector<std::vector<std::string>>& rows);

}  // namespace zept::rxvault
