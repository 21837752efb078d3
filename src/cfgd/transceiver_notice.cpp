/*
 * Sends the reset command to a modem's transceiver through a sender function that can be replaced
 * for the whole process.
 */
#include "transceiver_notice.h"

#include "datagram.h"
#include "system_log.h"
#include "wire/endpoints.h"
#include "wire/transceiver_command.h"

namespace zept::cfgd {

TransceiverSender& transceiver_sender() {
  static TransceiverSender sender = [](int modem, std::string_view datagram) {
    uint16_t port = endpoints::transceiver_port(modem);
    // Port 0 means that there is no such modem, so nothing is sent.
    return port != 0 && send_udp_once(port, datagram);
  };
  return sender;
}

bool tell_transceiver_to_reset(int modem) {
  if (transceiver_sender()(modem, reset_modem_command())) return true;
  log_printf(LOG_WARNING, "cannot tell the transceiver of modem %d to reset", modem);
  return false;
}

}  // namespace zept::cfgd
