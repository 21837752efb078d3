/*
 * Keeps the flags through which signal handlers talk to the event loop, and the two debug lines
 * they write. A handler may interrupt the program anywhere, so the text is formatted before its
 * handler is installed and the handler itself only calls write() or sets a flag.
 */
#include "signals.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace zept::msgcore {
namespace {

SignalFlags flags;
char usr2_line[96];
char child_line[128];
size_t usr2_length = 0;
size_t child_length = 0;

void write_line(const char* line, size_t length) {
  ssize_t ignored = write(STDERR_FILENO, line, length);
  (void)ignored;
}

void on_save(int) { flags.save = 1; }
void set_job_fn(int) { write_line(usr2_line, usr2_length); }
void on_terminate(int) { flags.terminate = 1; }
// _exit ends the process without running exit handlers or destructors, which could touch the
// broken state.
void on_segv(int) { _exit(1); }
void on_alarm(int) { flags.time_sync = 1; }
void mlink_mon(int) {
  write_line(child_line, child_length);
  flags.child = 1;
}

void install(int number, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // SA_RESTART is left out, so a blocking call that a signal interrupts can fail with EINTR and
  // its caller must cope. SA_NOCLDSTOP limits SIGCHLD to children that end, not those that stop.
  action.sa_flags = number == SIGCHLD ? SA_NOCLDSTOP : 0;
  sigaction(number, &action, nullptr);
}

}  // namespace

SignalFlags& signal_flags() { return flags; }

void install_startup_handlers() {
  // The lines are made here: a handler may only write them.
  std::snprintf(usr2_line, sizeof usr2_line, "%s: %s:(unused:%d)\n", __FILE_NAME__, "set_job_fn", SIGUSR2);
  usr2_length = std::strlen(usr2_line);
  install(SIGUSR1, on_save);
  install(SIGUSR2, set_job_fn);
  install(SIGTERM, on_terminate);
  install(SIGSEGV, on_segv);
  install(SIGALRM, on_alarm);
  signal(SIGPIPE, SIG_IGN);
}

void install_child_handler() {
  std::snprintf(child_line, sizeof child_line,
                "debug: %s: %s(signum:%d), setting mlink_mon_flag = 1\n", __FILE_NAME__, "mlink_mon",
                SIGCHLD);
  child_length = std::strlen(child_line);
  install(SIGCHLD, mlink_mon);
}

}  // namespace zept::msgcore
