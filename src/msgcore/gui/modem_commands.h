// The GUI commands that change how the transceivers work: international
// dialing, the signal-strength command, enabling and disabling a modem, a
// modem reset, and the push delivery settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "push_settings.h"

namespace zept::msgcore {

class MsgcoreServer;

// Where the modem commands send to.
struct ModemLinks {
  // One command datagram (transceiver_command.h) to the transceiver of
  // modem 1 to 8 (send_to_mlink_port): "SUCCESS", or "ERROR" when no socket
  // could be made.
  std::function<std::string(int modem_number, std::string_view datagram)> to_mlink;
  // One setting to cfgd, the text with its NUL, no answer awaited. False
  // when no socket could be made; a lost datagram is not noticed.
  std::function<bool(std::string_view text)> to_cfgd;
  PushControl push;
};
// The unit's own: UDP 127.0.0.1 to the transceivers' ports and to cfgd, and
// the push client and inbox of unit_push_control().
ModemLinks unit_modem_links();

// The device of modem `modem_number` (1-based) on a unit of `modem_count`
// modems, as /var/run/wirelessmodems lists them: "/dev/ttyS0" on a
// one-modem unit, else "/dev/ttyMU1a", "/dev/ttyMU1b", ...
std::string modem_device(int modem_number, int modem_count);

// Adds the rows "get-sms international-dialing", "add-sms
// international-dialing", "add-sms modem", "add-sms cell_modem_status",
// "sms-modem-reset" and "set-sms-http" to the server's command table.
void register_modem_commands(MsgcoreServer& server);
void register_modem_commands(MsgcoreServer& server, ModemLinks links);

}  // namespace zept::msgcore
