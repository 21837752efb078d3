/*
 * Frames commands and replies as NUL-ended datagrams; a client sends a command and then waits for
 * the answer on the same socket, while the server decodes the request and encodes its reply.
 */
#include "wire/cfgd_command.h"

#include "datagram.h"
#include "wire/endpoints.h"

namespace zept {

std::optional<std::string> encode_cfgd_command(std::string_view command) {
  // The longest command and its NUL together fill 1024 bytes.
  if (command.size() > kCfgdCommandLimit) return std::nullopt;
  return with_nul(command);
}

std::string encode_cfgd_padded_command(std::string_view command) {
  return nul_padded(command, kCfgdAnswerSize);
}

bool send_cfgd_command(int fd, std::string_view command) {
  auto datagram = encode_cfgd_command(command);
  return datagram && send_udp_loopback(fd, endpoints::kCfgdPort, *datagram);
}

std::string decode_cfgd_answer(std::string_view datagram) {
  return std::string(datagram.substr(0, datagram.find('\0')));
}

std::optional<std::string> receive_cfgd_answer(int fd, double wait_seconds) {
  if (wait_readable(fd, wait_seconds) != 1) return std::nullopt;
  Datagram answer;
  if (receive_datagram(fd, kCfgdAnswerSize, answer) < 0) return std::nullopt;
  return decode_cfgd_answer(answer.bytes);
}

std::optional<std::string> decode_cfgd_command(std::string_view datagram) {
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  // The length is tested before the newline cut, so characters after the newline count towards the
  // limit too.
  if (text.size() > kCfgdCommandLimit) return std::nullopt;
  return std::string(text.substr(0, text.find('\n')));
}

std::string encode_cfgd_answer(std::string_view reply) { return nul_padded(reply, kCfgdAnswerSize); }

}  // namespace zept
