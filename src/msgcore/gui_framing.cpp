/*
 * Converts between the datagrams of the GUI port and plain text, without keeping any state: the
 * announced length is parsed first and then limits the command cut from the next datagram.
 */
#include "gui_framing.h"

#include <algorithm>

namespace zept::msgcore {

std::optional<size_t> parse_length_datagram(std::string_view bytes) {
  bytes = bytes.substr(0, std::min(bytes.size(), kLengthDatagramSize));
  bytes = bytes.substr(0, bytes.find('\0'));
  if (bytes.empty()) return std::nullopt;
  // At most six digits get here, so the length cannot exceed 999999 or overflow. "12" padded with
  // NULs gives 1 * 10 + 2 = 12.
  size_t length = 0;
  for (char c : bytes) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<size_t>(c - '0');
  }
  return length;
}

std::string cut_command(std::string_view datagram, size_t announced_length) {
  datagram = datagram.substr(0, std::min(datagram.size(), announced_length));
  return std::string(datagram.substr(0, datagram.find('\0')));
}

std::string gui_reply_bytes(std::string_view reply) {
  if (reply == "OK") return "OK";
  reply = reply.substr(0, reply.find('\0'));
  return std::string(reply.substr(0, std::min(reply.size(), kGuiReplyLimit)));
}

}  // namespace zept::msgcore
