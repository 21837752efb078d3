/*
 * Carries GUI commands as a length datagram followed by a text datagram, and replies as a single
 * text datagram. A client calls send_gui_command and then receive_gui_reply on one socket. The
 * server decodes the length first, since decode_gui_command needs it to cut the text.
 */
#include "wire/gui_frame.h"

#include <algorithm>

#include "datagram.h"
#include "whole_number.h"
#include "wire/endpoints.h"

namespace zept {

std::optional<std::string> encode_gui_length(std::string_view command) {
  if (command.size() > kGuiLargestCommand) return std::nullopt;
  // The largest length, 65535, has five digits, which leaves a byte for the NUL.
  return nul_padded(std::to_string(command.size()), kGuiLengthDatagramSize);
}

bool send_gui_command(int fd, std::string_view command) {
  std::optional<std::string> length = encode_gui_length(command);
  // The order matters, and a failed length datagram keeps the command from being sent.
  return length && send_udp_loopback(fd, endpoints::kGuiPort, *length) &&
         send_udp_loopback(fd, endpoints::kGuiPort, command);
}

std::optional<std::string> receive_gui_reply(int fd, double wait_seconds) {
  if (wait_readable(fd, wait_seconds) != 1) return std::nullopt;
  Datagram reply;
  if (receive_datagram(fd, kGuiReplyReadSize, reply) < 0) return std::nullopt;
  return std::string(reply.text());
}

std::optional<size_t> decode_gui_length(std::string_view datagram) {
  std::string_view digits = datagram.substr(0, std::min(datagram.size(), kGuiLengthDatagramSize));
  digits = digits.substr(0, digits.find('\0'));
  return parse_whole_number<size_t>(digits);
}

std::string decode_gui_command(std::string_view datagram, size_t announced_length) {
  // An announced length beyond the datagram's end leaves the datagram whole.
  datagram = datagram.substr(0, std::min(datagram.size(), announced_length));
  return std::string(datagram.substr(0, datagram.find('\0')));
}

std::string encode_gui_reply(std::string_view reply) {
  reply = reply.substr(0, reply.find('\0'));
  return std::string(reply.substr(0, std::min(reply.size(), kGuiReplyLimit)));
}

}  // namespace zept
