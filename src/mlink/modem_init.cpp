#define MLINK_UNIT "utilities"
#include <sys/ioctl.h>

#include <cstring>
#include <fstream>

#include "at_parsers.h"
#include "diagnostics.h"
#include "modem_line.h"
#include "modem_session.h"
#include "pacing.h"
#include "reception.h"
#include "unit_path.h"

namespace zept::mlink {

const char* const kInitCommands[8] = {"ATE0",      "AT+CMEE=1", "AT+CMGF=1", "AT+CSDH=1",
                                      "AT+WUSS=1", "AT+CSMS=1", "AT+WIND=9", "AT+CNMI=2,2,0,0,0"};

// The serial driver's modem-reset request.
constexpr unsigned long kModemResetRequest = 0x545F;

namespace {

// A transceiver that died between the "> " prompt and Ctrl-Z leaves the
// modem taking every line as message text, the reset command included. ESC
// gives that text up; to a modem in command mode it is a byte before "AT",
// which it ignores.
void leave_text_entry(int fd) {
  DIAG("Leaving any message text entry (ESC)");
  if (!write_all(fd, "\x1B")) return;
  pause_for_answer(fd, 1);
  std::string answer = read_now(fd);
  if (answer.empty()) return;
  live_recv(answer);
  check_response_for_events(answer);
}

}  // namespace

int issue_init_commands(int fd) {
  ModemSession& t = session();
  DIAG("Sending init commands");
  // A modem that repeats its SIM-ready report in every answer must not make
  // the init sequence start itself again and again.
  if (t.at.init_depth > 0) return 0;
  ++t.at.init_depth;
  int result = 0;
  for (const char* command : kInitCommands)
    if (issue_command_and_wait_for_OK(fd, command) != 0) result = -1;
  check_store_location();
  read_initstrings();
  --t.at.init_depth;
  return result;
}

int init_modem(int fd) {
  ModemSession& t = session();
  DEBUG_LINE("%s(ttyfd:%d)", __func__, fd);
  int failures = 0;
  // One buffer for the whole sequence: the SIM-ready report may have come
  // with an earlier answer and still be in it behind the latest one.
  char buffer[2048];
  std::memset(buffer, 0, sizeof buffer);
  auto read_answer = [&]() -> std::string_view {
    std::string answer = read_now(fd, sizeof buffer);
    std::memcpy(buffer, answer.data(), answer.size());
    if (answer.size() < sizeof buffer) buffer[answer.size()] = '\0';
    if (!answer.empty()) {
      live_recv(answer);
      check_response_for_events(answer);
    }
    return std::string_view(buffer, answer.size());
  };
  for (int index = 0; index < 8;) {
    // A modem that restarts quickly reports the SIM ready already in its
    // answer to the reset command: then there is nothing to wait for.
    if (index == 1 && !t.status.sim_ready_seen) {
      for (int read = 0; read < 9; ++read) {
        read_answer();
        if (holds_sim_ready(std::string_view(buffer, sizeof buffer))) break;
        pause_unit(20);
      }
    }
    bool acknowledged = false;
    if (write_command(fd, kInitCommands[index]) == 0) {
      DEBUG_LINE("Sent at_commands[%d]:[%s]", index, kInitCommands[index]);
      live_send(kInitCommands[index]);
      pause_unit(3);
      std::string_view answer = read_answer();
      if (answer.find("OK") != std::string_view::npos) {
        DEBUG_LINE("modem response:[%s]", std::string(answer).c_str());
        acknowledged = true;
      }
    }
    if (acknowledged) {
      ++index;
      continue;
    }
    if (++failures >= 3) return -1;
    pause_unit(3);
  }
  return 1;
}

void read_initstrings() {
  ModemSession& t = session();
  std::ifstream file(unit_path(modem_settings_file()));
  if (!file) return;
  std::string line;
  while (std::getline(file, line)) {
    if (!file.eof()) line += '\n';  // the value is compared with its line end
    if (line.find("initstring") == std::string::npos) continue;
    size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() < 2) continue;
    if (value == "AT+CSCS=\"GSM\"\n")
      t.charset.setting = 1;
    else if (value == "AT+CSCS=\"PCCP437\"\n")
      t.charset.setting = 0;
    else if (value == "AT+CSCS=\"HEX\"\n")
      t.charset.setting = 2;
    value = value.substr(0, value.find('\r'));
    value = value.substr(0, value.find('\n'));
    if (write_command(t.ttyfd, value) == 0) live_send(value);
    pause_unit(2);
    std::string answer = read_now(t.ttyfd);
    if (!answer.empty()) {
      live_recv(answer);
      check_response_for_events(answer);
    }
  }
  if (t.charset.switched_for == 0) t.charset.current = t.charset.setting;
  t.charset.switched_for = 0;
}

int resetmodem(int fd, std::string_view command) {
  ModemSession& t = session();
  // A reset asked for from inside a reset (an answer seen during the
  // initialisation) is the same reset.
  if (t.at.reset_depth > 0) return 0;
  ++t.at.reset_depth;
  t.at.busy = true;
  std::string reset_command = command.empty() ? std::string("AT+CFUN=0") : std::string(command);
  for (;;) {
    t.status.sim_ready_seen = false;
    leave_text_entry(fd);
    issue_command_to_modem(reset_command);
    // Where the line has no such driver (a pseudo-terminal) the reset is the
    // AT command alone.
    if (::ioctl(fd, kModemResetRequest, 0) == 0)
      live_send("Modem Reset successful");
    else
      live_send("Modem Reset unsuccessful");
    pause_unit(3);
    if (init_modem(fd) != -1) break;
  }
  set_modem_usable(true);
  check_store_location();
  read_initstrings();
  t.at.busy = false;
  --t.at.reset_depth;
  process_rec_unread();
  return 0;
}

}  // namespace zept::mlink
