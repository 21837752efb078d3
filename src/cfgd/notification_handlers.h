// cfgd handlers: Notification e-mail, logging and timers.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

std::string cli_implicit_save_handler(const CommandWords& words, CfgdContext& context);
std::string cli_implicit_save(const CommandWords& words, CfgdContext& context);
std::string http_emailid_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_email_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_smtp_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_smtpauth_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_emailnotify_handler(const CommandWords& words, CfgdContext& context);
std::string admin_logo_fnhandler(const CommandWords& words, CfgdContext& context);
std::string remote_syslog_status(const CommandWords& words, CfgdContext& context);
std::string remote_syslog_hostip(const CommandWords& words, CfgdContext& context);
std::string system_log_handler(const CommandWords& words, CfgdContext& context);
std::string auto_reboot_timer(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
