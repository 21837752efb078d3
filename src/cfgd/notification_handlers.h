// cfgd handlers: notification e-mail, logging and timers.
#pragma once

#include <string>

#include "cfgd_context.h"

namespace zept::cfgd {

inline constexpr const char* kFromAddressFile = "/var/config/admin_from_emailid";
// One address per line, three at most; blank lines are skipped on reading and vanish at the next
// rewrite.
inline constexpr const char* kRecipientsFile = "/var/config/admin_emailid";
// Key=value lines: admin_smtp_fnhandler fills host and port, admin_smtpauth_fnhandler auth,
// username and password.
inline constexpr const char* kMailServerFile = "/var/config/admin_email.conf";
// A set stores event=1 and a del stores event=0, so del keeps the key in the file.
inline constexpr const char* kNotifyFile = "/var/config/email_notify";
inline constexpr const char* kLogoFile = "/var/config/adminlogo";
inline constexpr const char* kRemoteSyslogFile = "/var/config/rsyslog.conf";
inline constexpr const char* kLogSourcesFile = "/var/config/syslogd.conf";
inline constexpr const char* kGeneralConfFile = "/var/config/general_conf";
inline constexpr const char* kImplicitSaveFile = "/var/config/implicit_save";

std::string cli_implicit_save_handler(const CommandWords& words, CfgdContext& context);
std::string cli_implicit_save(const CommandWords& words, CfgdContext& context);
std::string http_emailid_fnhandler(const CommandWords& words, CfgdContext& context);
// With three addresses stored, setting one of them again succeeds and a fourth is refused. A del
// of an unlisted address succeeds too, but fails when the file cannot be read.
std::string admin_email_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_smtp_fnhandler(const CommandWords& words, CfgdContext& context);
std::string admin_smtpauth_fnhandler(const CommandWords& words, CfgdContext& context);
// For the event Log_File_Full this also kills and restarts syslogd, with a one-second pause in
// between.
std::string admin_emailnotify_handler(const CommandWords& words, CfgdContext& context);
std::string admin_logo_fnhandler(const CommandWords& words, CfgdContext& context);
std::string remote_syslog_status(const CommandWords& words, CfgdContext& context);
std::string remote_syslog_hostip(const CommandWords& words, CfgdContext& context);
std::string system_log_handler(const CommandWords& words, CfgdContext& context);
std::string auto_reboot_timer(const CommandWords& words, CfgdContext& context);

}  // namespace zept::cfgd
