// cfgd's word to a modem's transceiver: "cmd reset_modem" on its command
// port, so that it reads its init strings again.
#pragma once

#include <functional>
#include <string_view>

namespace zept::cfgd {

// Sends the reset command to 1-based modem `modem`. False when it could not
// be sent (no such modem, no socket).
bool tell_transceiver_to_reset(int modem);

// Where the command goes: by default the modem's UDP command port on
// 127.0.0.1. Tests put a recorder in its place (the ports are the host's).
using TransceiverSender = std::function<bool(int modem, std::string_view datagram)>;
TransceiverSender& transceiver_sender();

}  // namespace zept::cfgd
