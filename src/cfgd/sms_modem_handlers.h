// cfgd handlers: SMS and modem settings: init strings, signal command, character sets, long-SMS parts,
// numbers with a leading '+', flow control, re-registration, store counters and clearing.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

// Declares cfgd's command handlers for SMS and modem settings, which share one signature: the
// split command line and the daemon's context go in, and the reply text comes back.
std::string pppdbk_modem_initstrings_handler(const CommandWords& words, CfgdContext& context);
std::string pppdbk_sigstrength_cmd_handler(const CommandWords& words, CfgdContext& context);
std::string reset_modem(const CommandWords& words, CfgdContext& context);
std::string cli_sms_handler(const CommandWords& words, CfgdContext& context);
// For "inbox" the records of the inbox file are walked on each call, and for "sent" the integer at
// the start of key.dat is given. Another store name is answered "0", not an error.
std::string cli_sms_count_handler(const CommandWords& words, CfgdContext& context);
std::string telnet_dialout_handler(const CommandWords& words, CfgdContext& context);
std::string spanned_sms_handler(const CommandWords& words, CfgdContext& context);
std::string modem_cmd_handler(const CommandWords& words, CfgdContext& context);
std::string sms_settings_ascii(const CommandWords& words, CfgdContext& context);
std::string sms_settings_unicode(const CommandWords& words, CfgdContext& context);
std::string clean_outbox(const CommandWords& words, CfgdContext& context);
// Success means that the request was sent, not that the inbox is already empty, because the store
// gives no answer.
std::string clean_inbox(const CommandWords& words, CfgdContext& context);
std::string modem_no_handler(const CommandWords& words, CfgdContext& context);
std::string date_format_handler(const CommandWords& words, CfgdContext& context);
std::string reregister_timeout_handler(const CommandWords& words, CfgdContext& context);
std::string mung_iplus_handler(const CommandWords& words, CfgdContext& context);
std::string mung_oplus_handler(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
