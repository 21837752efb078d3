#include "notification_handlers.h"

namespace zept::cfgd {

std::string cli_implicit_save_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string cli_implicit_save(const CommandWords&, CfgdContext&) { return kError; }

std::string http_emailid_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_email_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_smtp_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_smtpauth_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_emailnotify_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string admin_logo_fnhandler(const CommandWords&, CfgdContext&) { return kError; }

std::string remote_syslog_status(const CommandWords&, CfgdContext&) { return kError; }

std::string remote_syslog_hostip(const CommandWords&, CfgdContext&) { return kError; }

std::string system_log_handler(const CommandWords&, CfgdContext&) { return kError; }

std::string auto_reboot_timer(const CommandWords&, CfgdContext&) { return kError; }

}  // namespace zept::cfgd
