// pushpost: posts the received messages rxvault prepares to the customer's
// HTTP or TCP server. Start-up, then one loop on its socket and its timer.
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "client.h"
#include "connection.h"
#include "datagram.h"
#include "shell.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"
#include "wire/endpoints.h"
#include "wire/push_handover.h"
#include "wire/push_setting.h"

using namespace zept;
using namespace zept::pushpost;

namespace {

// The handlers only set these flags; the main loop does the work, since very little may be called
// inside a handler.
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t timer_signal = 0;

extern "C" void on_stop(int) { stop_signal = 1; }
extern "C" void on_timer(int) { timer_signal = 1; }

void install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a signal ends the wait on the socket.
  sigaction(number, &action, nullptr);
}

// Every ending passes through here, a requested stop included, so the exit status is 1 in that
// case too.
[[noreturn]] void end_process() {
  unlink(unit_path(kPushBodyFile).c_str());
  std::exit(1);
}

void debug(const char* function, const char* text) {
  log_printf(LOG_DEBUG, "debug: main_client: %s: %s", function, text);
}

}  // namespace

int main() {
  use_c_locale();
  install(SIGTERM, on_stop);
  install(SIGALRM, on_timer);
  std::signal(SIGPIPE, SIG_IGN);
  set_stop_flag(&stop_signal);

  bool status_present = false;
  ClientSettings settings = load_settings(status_present);
  // Without the key "status" the start goes on, whatever enabled says.
  if (status_present && !settings.enabled) end_process();

  UniqueFd socket_fd = bind_unix_datagram(endpoints::kPushpostSocket);
  if (!socket_fd) {
    std::fprintf(stderr, errno == EMFILE || errno == ENFILE ? "Cannot open socket \n" : "Cannot bind port\n");
    end_process();
  }
  log_open("recvapi", LOG_USER);

  int fd = socket_fd.get();
  PushClient client(
      settings,
      [fd](std::string_view bytes) {
        // A failed send is only logged; the client is not told of it.
        if (!send_unix(fd, endpoints::kPushAnswerSocket, bytes))
          log_text(LOG_DEBUG, "debug: utilities: sendmessagetorxvault: Error sending message to rxvault.");
      },
      [](int seconds) { scaled_setitimer(ITIMER_REAL, seconds, 0); });

  scaled_sleep(5);
  // A stop that arrived during the sleep is honoured before anything is asked of rxvault.
  if (stop_signal) end_process();
  client.request_data();
  if (client.settings().interval != 0) scaled_setitimer(ITIMER_REAL, client.settings().interval, 0);

  while (true) {
    if (stop_signal || client.end_requested()) end_process();
    if (timer_signal) {
      // Cleared before the call, so an expiry during timer_fired is kept for the next pass.
      timer_signal = 0;
      client.timer_fired();
      continue;
    }
    Datagram command;
    long got = receive_datagram(fd, kPushCommandLimit, command);
    if (got <= 0) {
      // A wait interrupted by a signal is normal and not logged; the next pass looks at the flags.
      if (!(got < 0 && errno == EINTR)) debug("main", "n==-1 || n==0");
      continue;
    }
    client.handle_command(command.bytes);
    // A timer that expired during a post asks for nothing: the post was the work.
    if (timer_signal && client.settings().interval > 0) {
      // Without this the next pass would call timer_fired straight after the command. The timer
      // starts again with the full interval, counted from the end of the command.
      timer_signal = 0;
      scaled_setitimer(ITIMER_REAL, client.settings().interval, 0);
    }
  }
}
