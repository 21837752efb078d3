/*
 * Carries a page's questions to the daemons over datagram sockets and reads the files that hold
 * longer answers. The two UDP queries each open a socket, send one datagram and wait a limited
 * time, while query_store binds a path of its own for the store to answer to. Items from
 * read_response_file go on to entry_fields, and the path in a store's reply goes to
 * take_page_file. Failure shows as an empty optional, an unopened ResponseFile or a StoreReply
 * status.
 */
#include "unit_clients.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

#include "datagram.h"
#include "fields.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/cfgd_command.h"
#include "wire/endpoints.h"
#include "wire/gui_frame.h"
#include "wire/page_file.h"

namespace zept::pagefill {

std::optional<std::string> query_cfgd(std::string_view text) {
  UniqueFd fd = unbound_udp();
  if (!fd) return std::nullopt;
  // The whole 1024-byte buffer goes out, the text NUL-padded.
  if (!send_udp_loopback(fd.get(), endpoints::kCfgdPort, encode_cfgd_padded_command(text))) return std::nullopt;
  return receive_cfgd_answer(fd.get(), kDaemonReplyWait);
}

std::optional<std::string> send_gui_request(std::string_view command) {
  UniqueFd fd = unbound_udp();
  if (!fd) {
    log_text(LOG_ERR, "Cannot open socket \n");
    return std::nullopt;
  }
  if (!send_gui_command(fd.get(), command)) return std::nullopt;
  return receive_gui_reply(fd.get(), kDaemonReplyWait);
}

ResponseFile read_response_file(const std::string& path) {
  ResponseFile response;
  if (!is_plain_absolute_path(path)) return response;
  std::ifstream file(unit_path(path), std::ios::binary);
  if (!file) return response;
  response.opened = true;
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  size_t position = 0;
  while (position < text.size()) {
    size_t delimiter = text.find(kFieldDelimiter, position);
    if (delimiter == std::string::npos) break;
    auto length = parse_whole_number<long>(std::string_view(text).substr(position, delimiter - position));
    // Damage ends the walk, but the items read so far are kept.
    if (!length || *length < 3) break;
    size_t body = delimiter + kFieldDelimiter.size();
    // The length counts the three delimiter bytes: "8^|^hello" carries five bytes, and "3^|^" is
    // an empty item.
    size_t size = static_cast<size_t>(*length) - 3;
    // A last item cut short by the end of the file is kept with the bytes that are there.
    if (body + size > text.size()) size = text.size() - body;
    std::string item = text.substr(body, size);
    position = body + size;
    // Kept out of `items`, so that their count and positions cover entries only.
    if (item.rfind("MAX_ELEMENTS=", 0) == 0) {
      response.max_elements = leading_number_or_zero(std::string_view(item).substr(13));
      continue;
    }
    response.items.push_back(std::move(item));
  }
  return response;
}

std::vector<std::string> entry_fields(std::string_view item) {
  std::vector<std::string> fields;
  for (std::string_view field : split_ended_fields(item)) fields.emplace_back(field);
  return fields;
}

StoreReply query_store(const std::string& reply_socket, const std::string& store_socket,
                       std::string_view request) {
  StoreReply reply;
  UniqueFd fd = bind_unix_datagram(reply_socket);
  if (!fd) {
    reply.status = errno == EADDRINUSE || errno == EACCES ? StoreReply::Status::bind_error
                                                          : StoreReply::Status::socket_error;
    return reply;
  }
  // Removes the bound socket's name on every return below.
  struct Unlink {
    std::string path;
    ~Unlink() { unlink(unit_path(path).c_str()); }
  } remove_socket{reply_socket};
  // A failed send, like an unreadable answer further down, leaves the default status, so callers
  // see it as a timeout.
  if (!send_unix(fd.get(), store_socket, request) || wait_readable(fd.get(), kStoreReplyWait) != 1) return reply;
  Datagram answer;
  if (receive_datagram(fd.get(), 100, answer) < 0) return reply;
  auto decoded = decode_page_reply(answer.bytes);
  if (!decoded) return reply;
  reply.status = StoreReply::Status::ok;
  reply.count = decoded->count;
  reply.page_path = decoded->page_path;
  return reply;
}

std::optional<std::string> take_page_file(const std::string& path) {
  // The path arrives in a datagram and the file is deleted below, so the name is checked before
  // anything is opened.
  if (!is_request_file_path(path)) {
    log_printf(LOG_WARNING, "page file name refused: %s", printable_for_log(path).c_str());
    return std::nullopt;
  }
  std::string host = unit_path(path);
  std::ifstream file(host, std::ios::binary);
  if (!file) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  unlink(host.c_str());
  return bytes;
}

}  // namespace zept::pagefill
