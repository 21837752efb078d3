// msgcore's signal handling: handlers only set flags (SIGSEGV ends the
// process); the event loop acts on them between passes.
#pragma once

#include <csignal>

namespace zept::msgcore {

struct SignalFlags {
  volatile sig_atomic_t save = 0;        // SIGUSR1: save the address book
  volatile sig_atomic_t child = 0;       // SIGCHLD
  volatile sig_atomic_t time_sync = 0;   // SIGALRM: start the time client
  volatile sig_atomic_t terminate = 0;   // SIGTERM
};

SignalFlags& signal_flags();

// SIGUSR1, SIGUSR2, SIGTERM, SIGSEGV, SIGALRM; SIGPIPE ignored.
void install_startup_handlers();
// SIGCHLD, installed just before the loop starts.
void install_child_handler();

}  // namespace zept::msgcore
