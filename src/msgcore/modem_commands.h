// The GUI commands that change how the transceivers work: international
// dialing, the signal-strength command, enabling and disabling a modem, a
// modem reset, and the push delivery settings.
#pragma once

namespace zept::msgcore {

class MsgcoreServer;

// Adds the rows "get-sms international-dialing", "add-sms
// international-dialing", "add-sms modem", "add-sms cell_modem_status",
// "sms-modem-reset" and "set-sms-http" to the server's command table.
void register_modem_commands(MsgcoreServer& server);

}  // namespace zept::msgcore
