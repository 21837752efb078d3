/*
 * Sends datagrams over loopback UDP, either through the two sockets a SocketOutlets owns for its
 * lifetime or through a socket send_to_mlink_port makes for one call.
 */
#include "outlets.h"

#include "datagram.h"
#include "time_scale.h"
#include "wire/endpoints.h"

namespace zept::msgcore {

SocketOutlets::SocketOutlets(UniqueFd mlink_fd, UniqueFd spreader_fd, uint16_t spreader_port)
    : mlink_fd_(std::move(mlink_fd)), spreader_fd_(std::move(spreader_fd)), spreader_port_(spreader_port) {}

bool SocketOutlets::to_mlink(int modem_number, std::string_view bytes) {
  uint16_t port = endpoints::transceiver_port(modem_number);
  // Port 0 means the modem number has no command port, so nothing is sent.
  return port != 0 && send_udp_loopback(mlink_fd_.get(), port, bytes);
}

bool SocketOutlets::to_spreader(std::string_view bytes) {
  return send_udp_loopback(spreader_fd_.get(), spreader_port_, bytes);
}

std::string send_to_mlink_port(int modem_number, std::string_view datagram) {
  // The caller is blocked for the whole wait, which comes before the socket is made.
  scaled_sleep(2);
  UniqueFd fd = unbound_udp();
  if (!fd) return "ERROR";
  uint16_t port = endpoints::transceiver_port(modem_number);
  if (port != 0) send_udp_loopback(fd.get(), port, datagram);
  return "SUCCESS";
}

}  // namespace zept::msgcore
