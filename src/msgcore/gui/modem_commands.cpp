/*
 * Turns the modem-related GUI commands into datagrams for the transceivers and cfgd, and into
 * starts and stops of a supervised transceiver. Each handler first checks its fields and answers
 * "ERROR" before anything is sent if they do not fit. All sending goes through the ModemLinks
 * functions, which the registered handlers share, while modem count, enabled flag and supervisor
 * belong to the server.
 */
#include "modem_commands.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "datagram.h"
#include "dialing_settings.h"
#include "fields.h"
#include "gui_fields.h"
#include "msgcore_server.h"
#include "outlets.h"
#include "system_log.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/mlink_pid_record.h"
#include "wire/transceiver_command.h"

namespace zept::msgcore {
namespace {

// A modem number of the commands: decimal digits, 1 to 8.
std::optional<int> modem_number(std::string_view text) {
  std::optional<int> number = parse_whole_number<int>(text);
  // The upper bound is the largest number the protocol knows, not the number of modems in this
  // unit.
  if (!number || *number < 1 || *number > endpoints::kMaxModems) return std::nullopt;
  return number;
}

// A word that becomes part of a setting line of cfgd and of a transceiver
// command: control characters would start a line of their own.
bool is_plain_word(std::string_view word) {
  // Where char is signed, bytes from 0x80 up are negative and would count as control characters
  // without the cast.
  return !word.empty() &&
         std::none_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The text of the last word: up to its blank, or the rest of the text when
// the sender ended it without one.
std::string last_word(std::string_view& fields) {
  std::string word;
  // A failed next_field leaves `fields` unchanged, so the whole remainder is still there to
  // return: "2 " and "2" both give "2".
  if (next_field(fields, " ", word)) return word;
  return std::string(fields);
}

// "sms-modem-reset <n>": the number may be followed by blanks or a field end.
std::string_view reset_argument(std::string_view command) {
  size_t blank = command.find(' ');
  std::string_view rest = blank == std::string_view::npos ? std::string_view() : command.substr(blank + 1);
  // Blanks and line ends go first, because the delimiter is recognised only at the very end:
  // "sms-modem-reset 3^|^\r\n" is cut to "3^|^" and then to "3".
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\r' || rest.back() == '\n'))
    rest.remove_suffix(1);
  if (rest.ends_with(kFieldDelimiter)) rest.remove_suffix(kFieldDelimiter.size());
  return rest;
}

std::string add_international_dialing(MsgcoreServer& server, const ModemLinks& links,
                                      std::string_view fields) {
  // The transceivers are told only once the file has been rewritten, and "SUCCESS" reports that
  // rewrite, not the arrival of the datagrams.
  std::optional<int> limit = change_international_dialing(fields);
  if (!limit) return "ERROR";
  for (int modem = 1; modem <= server.modem_count; ++modem)
    links.to_mlink(modem, dialing_limit_command(*limit));
  return "SUCCESS";
}

// "add-sms modem <unused> <AT command> <modem number>".
std::string add_modem(const ModemLinks& links, std::string_view fields) {
  std::string unused, command;
  // The first field has to be present although its value is not used, since the others are found
  // by position. The AT command ends at its blank and so cannot contain one.
  if (!next_field(fields, " ", unused) || !next_field(fields, " ", command)) return "ERROR";
  std::optional<int> modem = modem_number(last_word(fields));
  if (!modem || !is_plain_word(command)) return "ERROR";
  // cfgd comes first, so the transceiver is not given a command whose setting could not be sent.
  // The fields "x AT+CSQ 2" send "set signal_strength_cmd 2 AT+CSQ" to cfgd.
  if (!links.to_cfgd("set signal_strength_cmd " + std::to_string(*modem) + " " + command)) return "ERROR";
  return links.to_mlink(*modem, signal_strength_command(command));
}

// "add-sms cell_modem_status <modem number> enable^|^" or "... disable^|^".
std::string add_cell_modem_status(MsgcoreServer& server, const ModemLinks& links, std::string_view fields) {
  std::string number, value;
  if (!next_field(fields, " ", number) || !next_field(fields, kFieldDelimiter, value)) return "ERROR";
  // As modem_number yields at least 1, the bound below lets through only modem 1, and no modem at
  // all when modem_count is 0.
  std::optional<int> modem = modem_number(number);
  // This server supervises the transceiver of its first modem, the only one
  // of a one-modem unit.
  if (!modem || *modem > std::min(server.modem_count, 1)) return "ERROR";
  if (value != "enable" && value != "disable") return "ERROR";
  links.to_cfgd("set cell_modem_status " + std::to_string(*modem) + " " + value);

  if (value == "enable") {
    server.modem_enabled = true;
    server.supervisor.start_after_enable(modem_device(*modem, server.modem_count));
    return "checked";
  }
  // Cleared before the pid record is read, so the modem counts as disabled even when the read
  // fails and the command answers "ERROR".
  server.modem_enabled = false;
  MlinkPidRecord record;
  // The records are indexed from 0 and modems from 1, so modem 1 has record 0.
  if (!read_mlink_pid_record(kMlinkPidFile, static_cast<size_t>(*modem - 1), record)) {
    log_printf(LOG_ERR, "modem %d disabled, but %s cannot be read", *modem, kMlinkPidFile);
    return "ERROR";
  }
  server.supervisor.stop_after_disable(static_cast<pid_t>(record.pid));
  // The empty text is the success reply for disabling, the counterpart of "checked" above.
  return "";
}

std::string modem_reset(const ModemLinks& links, std::string_view command) {
  std::optional<int> modem = modem_number(reset_argument(command));
  if (!modem) return "ERROR";
  return links.to_mlink(*modem, reset_modem_command());
}

}  // namespace

std::string modem_device(int modem_number, int modem_count) {
  if (modem_count <= 1) return "/dev/ttyS0";
  // Modem 1 gets the letter 'a' and modem 3 gets 'c', hence "/dev/ttyMU1c". On a one-modem unit
  // the number plays no part.
  return std::string("/dev/ttyMU1") + static_cast<char>('a' + modem_number - 1);
}

ModemLinks unit_modem_links() {
  ModemLinks links;
  links.to_mlink = send_to_mlink_port;
  links.to_cfgd = [](std::string_view text) {
    UniqueFd fd = unbound_udp();
    if (!fd) return false;
    send_udp_loopback(fd.get(), endpoints::kCfgdPort, with_nul(text));
    return true;
  };
  links.push = unit_push_control();
  return links;
}

void register_modem_commands(MsgcoreServer& server) { register_modem_commands(server, unit_modem_links()); }

void register_modem_commands(MsgcoreServer& server, ModemLinks links_in) {
  // The handlers outlive this call and std::function may copy them, so they share one constant
  // ModemLinks through the pointer.
  auto links = std::make_shared<const ModemLinks>(std::move(links_in));
  GuiCommands& commands = server.commands;
  commands.add_row("get-sms", "international-dialing", get_international_dialing);
  // `server` is captured by reference and must therefore stay alive, at the same address, as long
  // as the command table can be used.
  commands.add_row("add-sms", "international-dialing", [&server, links](std::string_view fields) {
    return add_international_dialing(server, *links, fields);
  });
  commands.add_row("add-sms", "modem",
                   [links](std::string_view fields) { return add_modem(*links, fields); });
  commands.add_row("add-sms", "cell_modem_status", [&server, links](std::string_view fields) {
    return add_cell_modem_status(server, *links, fields);
  });
  // Registered as a word and not as a row because reset_argument looks for the blank after the
  // command word itself.
  commands.add_word("sms-modem-reset",
                    [links](std::string_view command) { return modem_reset(*links, command); });
  commands.add_row("set-sms-http", "set-sms-timer",
                   [links](std::string_view fields) { return set_sms_timer(fields, links->push); });
  commands.add_row("set-sms-http", "set-sms-status",
                   [links](std::string_view fields) { return set_sms_status(fields, links->push); });
}

}  // namespace zept::msgcore
