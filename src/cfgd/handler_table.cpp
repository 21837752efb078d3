/*
 * Supplies the list of handlers that the grammar is bound to. The loader numbers the grammar lines
 * from 0 as it binds them and stores that number in the tree; run_command() later uses it as an
 * index into these entries. Nothing compares the names with the grammar text, so position is the
 * only link between a line and its handler. A change to the order on one side has to be made on
 * the other as well.
 */
#include "handler_table.h"

#include "access_handlers.h"
#include "interface_api_handlers.h"
#include "maintenance_handlers.h"
#include "network_handlers.h"
#include "notification_handlers.h"
#include "sms_modem_handlers.h"
#include "sntp_handlers.h"

namespace zept::cfgd {

// Counting from 0, the tenth grammar line that is not a comment has index 9 and runs ping_handler.
// A line inserted in the middle of the grammar needs an entry at the same place here, or the lines
// after it run their neighbour's handler. A handler is repeated when several lines lead to it, and
// it tells them apart by the command words: http_recv_api_host_port looks at word 2 for "hostname"
// or "port". Such repeats must stay, since each one fills the place of a line.
const std::array<HandlerEntry, kHandlerCount>& handler_table() {
  // Bound by position: grammar line n of /etc/cmsemantics.conf (comments not
  // counted) runs entry n. Keep the order.
  static const std::array<HandlerEntry, kHandlerCount> table{{
      {"sntp_status", sntp_status},
      {"sntp_general", sntp_general},
      {"sntp_general", sntp_general},
      {"sntp_others", sntp_others},
      {"sntp_get_time", sntp_get_time},
      {"sntp_restart", sntp_restart},
      {"pppdbk_modem_initstrings_handler", pppdbk_modem_initstrings_handler},
      {"pppdbk_sigstrength_cmd_handler", pppdbk_sigstrength_cmd_handler},
      {"allowedNetwork_handler", allowedNetwork_handler},
      {"ping_handler", ping_handler},
      {"traceroute_handler", traceroute_handler},
      {"reset_modem", reset_modem},
      {"cli_implicit_save_handler", cli_implicit_save_handler},
      {"cli_implicit_save", cli_implicit_save},
      {"cli_sms_handler", cli_sms_handler},
      {"cli_sms_count_handler", cli_sms_count_handler},
      {"cli_user_handler", cli_user_handler},
      {"interface_ipmask_handler", interface_ipmask_handler},
      {"interface_localhost_handler", interface_localhost_handler},
      {"interface_nameserver_handler", interface_nameserver_handler},
      {"interface_wins_server_handler", interface_wins_server_handler},
      {"interface_alias_handler", interface_alias_handler},
      {"default_ip_handler", default_ip_handler},
      {"interface_ip_handler", interface_ip_handler},
      {"get_version_handler", get_version_handler},
      {"get_debugversion_handler", get_debugversion_handler},
      {"save_config_and_reboot", save_config_and_reboot},
      {"save_the_config", save_the_config},
      {"reboot_the_box", reboot_the_box},
      {"restore_default_config_and_reboot", restore_default_config_and_reboot},
      {"restore_default_sms_config_and_reboot", restore_default_sms_config_and_reboot},
      {"apps_modifyportnumber", apps_modifyportnumber},
      {"http_modifyportnumber", http_modifyportnumber},
      {"http_redirect_ip", http_redirect_ip},
      {"apps_modifyportnumber", apps_modifyportnumber},
      {"telnet_dialout_handler", telnet_dialout_handler},
      {"telnet_auth_fnhandler", telnet_auth_fnhandler},
      {"http_access_timeout_fnhandler", http_access_timeout_fnhandler},
      {"http_access_tmp_timeout_fnhandler", http_access_tmp_timeout_fnhandler},
      {"http_emailid_fnhandler", http_emailid_fnhandler},
      {"admin_access_network_fnhandler", admin_access_network_fnhandler},
      {"admin_access_password_fnhandler", admin_access_password_fnhandler},
      {"admin_email_fnhandler", admin_email_fnhandler},
      {"admin_smtp_fnhandler", admin_smtp_fnhandler},
      {"admin_smtpauth_fnhandler", admin_smtpauth_fnhandler},
      {"admin_emailnotify_handler", admin_emailnotify_handler},
      {"admin_logo_fnhandler", admin_logo_fnhandler},
      {"remote_syslog_status", remote_syslog_status},
      {"remote_syslog_hostip", remote_syslog_hostip},
      {"system_log_handler", system_log_handler},
      {"auto_reboot_timer", auto_reboot_timer},
      {"http_recv_api_host", http_recv_api_host},
      {"http_recv_api_host_port", http_recv_api_host_port},
      {"http_recv_api_host_port", http_recv_api_host_port},
      {"http_recv_api_info", http_recv_api_info},
      {"http_recv_api_info", http_recv_api_info},
      {"http_recv_api_info", http_recv_api_info},
      {"http_recv_api_info", http_recv_api_info},
      {"http_recv_api_info", http_recv_api_info},
      {"http_recv_api_info", http_recv_api_info},
      {"http_recv_api_info", http_recv_api_info},
      {"api_config_tcp", api_config_tcp},
      {"api_config_tcp", api_config_tcp},
      {"api_config_http", api_config_http},
      {"api_config_http", api_config_http},
      {"lb_get_handler", lb_get_handler},
      {"lb_set_handler", lb_set_handler},
      {"spanned_sms_handler", spanned_sms_handler},
      {"spanned_sms_handler", spanned_sms_handler},
      {"modem_cmd_handler", modem_cmd_handler},
      {"modem_cmd_handler", modem_cmd_handler},
      {"sms_settings_ascii", sms_settings_ascii},
      {"sms_settings_ascii", sms_settings_ascii},
      {"sms_settings_unicode", sms_settings_unicode},
      {"sms_settings_unicode", sms_settings_unicode},
      {"clean_outbox", clean_outbox},
      {"clean_inbox", clean_inbox},
      {"modem_no_handler", modem_no_handler},
      {"date_format_handler", date_format_handler},
      {"reregister_timeout_handler", reregister_timeout_handler},
      {"mung_iplus_handler", mung_iplus_handler},
      {"mung_oplus_handler", mung_oplus_handler},
      {"upgrade_stat", upgrade_stat},
      {"user_id", user_id},
  }};
  // The table is built on the first call and lives until the program ends, so a span over it stays
  // valid. Its length is fixed by kHandlerCount, which must change together with the entries. Too
  // many entries do not compile, but too few do: the places left at the end would hold a null name
  // and an empty handler, and the loader, which only compares counts, would still bind grammar
  // lines to them.
  return table;
}

}  // namespace zept::cfgd
