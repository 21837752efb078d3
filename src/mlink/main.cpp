// mlink: the transceiver of one modem. Start-up and the main loop; the work
// is in the library.
#define MLINK_UNIT "mlink"
#include <errno.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "datagram.h"
#include "diagnostics.h"
#include "modem_line.h"
#include "modem_session.h"
#include "modem_status.h"
#include "pacing.h"
#include "reception.h"
#include "send_queue.h"
#include "shared_memory.h"
#include "shell.h"
#include "submission.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"
#include "wire/endpoints.h"
#include "wire/mlink_pid_record.h"
#include "wire/transceiver_command.h"

using namespace zept;
using namespace zept::mlink;

namespace {

// The modem byte and the handlers' lines, made before the handlers are set,
// so that the handlers touch nothing that is not async-signal-safe.
unsigned char* volatile g_modem_byte = nullptr;
char g_exit_line[160] = "mlink: sig_term: calling exit(0)\n";
char g_segv_line[160] = "mlink: sig_segv: segment violation\n";

void write_stderr(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}

// Termination must not wait for the loop: a reset may keep the loop busy for
// minutes. The handler marks the modem unusable and ends the process; the
// kernel closes the socket and detaches the segments.
void sig_term(int) {
  if (g_modem_byte) *g_modem_byte = '0';
  write_stderr(g_exit_line);
  ::_exit(0);
}

void sig_segv(int) {
  write_stderr(g_segv_line);
  sig_term(0);
}

void on_usr1(int) { signal_events().dump_stats = 1; }
void on_alarm(int) { signal_events().timer_ticks = signal_events().timer_ticks + 1; }

void set_handler(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, nullptr);
}

bool attach_sharedmemory(ModemSession& t) {
  int id = ::shmget(endpoints::kHighPriorityKey, endpoints::kHighPrioritySegmentSize, 0);
  if (id < 0) {
    DIAG("calling exit(1) because shm_fd is -1");
    std::exit(1);
  }
  t.hp_jobexist =
      SharedSegment::attach(endpoints::kHighPriorityKey, endpoints::kHighPrioritySegmentSize, true);
  if (!t.hp_jobexist.valid()) {
    DIAG("calling exit(0) because hp_jobexist is -1");
    std::exit(0);
  }
  return true;
}

void write_pid_file(const ModemSession& t) {
  MlinkPidRecord record;
  record.device = t.tty_name;
  record.pid = static_cast<uint16_t>(::getpid());
  write_mlink_pid_record(kMlinkPidFile, 0, record);
}

void opencommfd(ModemSession& t) {
  t.commfd = bind_udp_loopback(endpoints::transceiver_port(t.modem_index + 1), true);
  if (!t.commfd) DIAG("bind fails");
}

void check_reregister(ModemSession& t) {
  std::string flag = "/var/run/reregister_now." + std::to_string(t.modem_index);
  if (::unlink(unit_path(flag).c_str()) == 0) {
    DIAG("Re-register modem");
    resetmodem(t.ttyfd, "AT+CFUN=1");
  }
}

// A job or a message cut short that the next pass can send.
bool work_pending(const ModemSession& t) {
  return t.status.modem_enabled && (t.submission.pending.present || !t.queue.nodes.empty());
}

void serve_command_socket(ModemSession& t) {
  Datagram datagram;
  long got = receive_datagram(t.commfd.get(), kTransceiverDatagramLimit, datagram);
  if (got < 0) return;
  put_in_send_queue(datagram.bytes);
}

}  // namespace

int main(int argc, char** argv) {
  use_c_locale();
  ::signal(SIGPIPE, SIG_IGN);
  ModemSession& t = session();
  t.status.allow_send_start = monotonic_seconds();
  t.tty_name = argc > 1 ? argv[argc - 1] : "";
  log_printf(LOG_DEBUG, "debug: %s: %s: starting on %s, tty:[%s]\n", "mlink", "main",
             t.tty_name.c_str(), t.tty_name.c_str());
  t.modem_index = 0;

  attach_sharedmemory(t);

  t.unix_fd = unbound_unix_datagram();
  if (!t.unix_fd) {
    DIAG("Cannot open AF_UNIX Socket");
    DIAG("Cannot open Unix Domain Socket");
    return 1;
  }
  // A msgcore that stops reading must not stall the modem line for good.
  timeval send_timeout = scaled_timeval(5);
  setsockopt(t.unix_fd.get(), SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof send_timeout);
  log_open("modem", LOG_LOCAL0);

  load_sms_stats();
  read_international_dialing();
  read_pacing_setting();
  t.reception.reading_location = 0;
  t.reception.cmti_queue.clear();

  std::snprintf(g_exit_line, sizeof g_exit_line, "%s: %d: %s: tty[%s]: calling exit(0)\n", MLINK_UNIT,
                __LINE__, "sig_term", t.tty_name.c_str());
  std::snprintf(g_segv_line, sizeof g_segv_line, "%s: %d: %s: tty[%s]: segment violation\n", MLINK_UNIT,
                __LINE__, "sig_segv", t.tty_name.c_str());
  set_handler(SIGUSR1, on_usr1);
  set_handler(SIGTERM, sig_term);
  set_handler(SIGSEGV, sig_segv);
  set_handler(SIGALRM, on_alarm);
  t.modem_count = 1;
  write_pid_file(t);

  t.ttyfd = getserialfd();
  if (t.ttyfd < 0) {
    // Without its line the transceiver cannot do anything. msgcore starts it
    // again when it ends: a pause first keeps that from becoming a storm.
    DIAG("cannot open the serial line, calling exit(1)");
    pause_unit(10);
    return 1;
  }
  opencommfd(t);

  t.usable_segment =
      SharedSegment::attach(endpoints::kModemStatusKey, static_cast<size_t>(t.modem_count), false);
  if (!t.usable_segment.valid()) return 0;
  g_modem_byte = t.usable_segment.bytes() + t.modem_index;

  resetmodem(t.ttyfd, "AT+CFUN=0");
  update_signal_strength(t.ttyfd);
  start_sig_strength_Timer();
  send_loopback_sms();

  process_unfinished_jobs();
  if (t.status.modem_enabled && !t.queue.first_request_sent) {
    request_next_job();
    t.queue.first_request_sent = true;
  }

  for (;;) {
    run_timer_ticks();
    serve_stats_request();
    check_reregister(t);

    int ready;
    fd_set readable;
    do {
      FD_ZERO(&readable);
      FD_SET(t.ttyfd, &readable);
      int highest = t.ttyfd;
      if (t.commfd) {
        FD_SET(t.commfd.get(), &readable);
        highest = std::max(highest, t.commfd.get());
      }
      // A pass with something to send must not wait for input that is not
      // coming: the line and the port are only looked at then.
      timeval timeout = work_pending(t) ? timeval{0, 0} : scaled_timeval(1);
      ready = ::select(highest + 1, &readable, nullptr, nullptr, &timeout);
      if (ready < 0 && errno == EINTR) {
        run_timer_ticks();
        serve_stats_request();
      }
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) FD_ZERO(&readable);

    if (FD_ISSET(t.ttyfd, &readable)) receive_new_sms();
    run_timer_ticks();
    if (t.commfd && FD_ISSET(t.commfd.get(), &readable)) serve_command_socket(t);
    if (t.status.modem_enabled && t.submission.pending.present) send_pending_sms();
    run_timer_ticks();
    if (!t.queue.nodes.empty()) send_new_sms();
    run_timer_ticks();
    CMTI_process_queue();
    if (t.reception.sweep_due) {
      receive_new_sms();
      process_rec_unread();
      t.reception.sweep_due = false;
    }
    if (!t.status.modem_enabled) check_allow_send_timeout(t.ttyfd);
  }
}
