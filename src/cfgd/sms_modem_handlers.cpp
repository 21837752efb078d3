#include "sms_modem_handlers.h"

namespace zept::cfgd {

std::string pppdbk_modem_initstrings_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string pppdbk_sigstrength_cmd_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string reset_modem(const CommandWords&, CfgdContext&) { return kError; }

std::string cli_sms_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string cli_sms_count_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string telnet_dialout_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string spanned_sms_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string modem_cmd_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string sms_settings_ascii(const CommandWords&, CfgdContext&) { return kError; }

std::string sms_settings_unicode(const CommandWords&, CfgdContext&) { return kError; }

std::string clean_outbox(const CommandWords&, CfgdContext&) { return kError; }

std::string clean_inbox(const CommandWords&, CfgdContext&) { return kError; }

std::string modem_no_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string date_format_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string reregister_timeout_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string mung_iplus_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string mung_oplus_handler(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
