// How a page run asks the unit's daemons: cfgd for settings, msgcore for GUI
// commands (and the response files it names), the stores for one page of
// rows. Every wait is bounded: a daemon that does not answer costs the page
// that tag's output, never the page.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::pagefill {

// Unit seconds a page waits for cfgd or msgcore.
inline constexpr double kDaemonReplyWait = 10;
// ... and for a store's page reply.
inline constexpr double kStoreReplyWait = 20;

// A configuration query ("get ...") to cfgd; its reply text, none on time-out.
std::optional<std::string> query_cfgd(std::string_view text);

// A GUI command to msgcore; its reply text, none on time-out or socket
// failure (logged).
std::optional<std::string> send_gui_request(std::string_view command);

// The items of a response file: each a length L, "^|^" and L-3 bytes. The
// item "MAX_ELEMENTS=<n>" gives the total of matching entries.
struct ResponseFile {
  bool opened = false;
  std::vector<std::string> items;  // the entries, in order
  std::optional<int> max_elements;
};
// Reads the file a reply names; a path that is not a plain absolute unit
// path is not opened.
ResponseFile read_response_file(const std::string& unit_path);

// The fields of an entry (each followed by "^|^").
std::vector<std::string> entry_fields(std::string_view item);

// One page request to a store over its datagram sockets: bound at
// `reply_socket`, sent to `store_socket`. The store answers the entry count
// and the page file's unit path.
struct StoreReply {
  enum class Status { ok, socket_error, bind_error, timeout } status = Status::timeout;
  long long count = 0;
  std::string page_path;
};
StoreReply query_store(const std::string& reply_socket, const std::string& store_socket,
                       std::string_view request);

// The page file a store wrote, read and removed; none when the name is not
// a file the store may hand over or it cannot be read.
std::optional<std::string> take_page_file(const std::string& unit_path);

}  // namespace zept::pagefill
