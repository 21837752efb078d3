/*
 * Sends datagrams over loopback UDP to the transceivers and to the spreader. SocketOutlets keeps
 * two sockets open for its lifetime, while send_to_mlink_port opens one for a single message and
 * closes it on return. Both find a transceiver's port through mlink_port_for_modem.
 */
#include "outlets.h"

#include "datagram.h"
#include "time_scale.h"

namespace zept::msgcore {
namespace {

// Modem 8 answers on 40411: 40410 is taken on the unit.
constexpr uint16_t kMlinkPortTable[] = {40403, 40404, 40405, 40406, 40407, 40408, 40409, 40411};

}  // namespace

// Modem numbers start at 1: modem 1 gives 40403, modem 8 gives 40411. Anything outside 1 to 8
// gives 0, which callers must treat as no port.
uint16_t mlink_port_for_modem(int modem_number) {
  if (modem_number < 1 || modem_number > 8) return 0;
  return kMlinkPortTable[modem_number - 1];
}

SocketOutlets::SocketOutlets(UniqueFd mlink_fd, UniqueFd spreader_fd, uint16_t spreader_port)
    : mlink_fd_(std::move(mlink_fd)), spreader_fd_(std::move(spreader_fd)), spreader_port_(spreader_port) {}

bool SocketOutlets::to_mlink(int modem_number, std::string_view bytes) {
  uint16_t port = mlink_port_for_modem(modem_number);
  return port != 0 && send_udp_loopback(mlink_fd_.get(), port, bytes);
}

bool SocketOutlets::to_spreader(std::string_view bytes) {
  return send_udp_loopback(spreader_fd_.get(), spreader_port_, bytes);
}

std::string send_to_mlink_port(std::string_view text, int modem_number) {
  scaled_sleep(2);
  UniqueFd fd = unbound_udp();
  if (!fd) return "ERROR";
  uint16_t port = mlink_port_for_modem(modem_number);
  if (port != 0) send_udp_loopback(fd.get(), port, nul_padded(text, 100));
  return "SUCCESS";
}

}  // namespace zept::msgcore
