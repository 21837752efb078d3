// The session of the one modem this process drives. mlink is single-threaded
// and its modules call one another freely inside one AT dialogue at a time,
// so the session holds every module's state, each in the struct its module
// declares; signal handlers only touch the flags of SignalEvents.
#pragma once

#include <csignal>
#include <string>

#include "charset.h"
#include "modem_line.h"
#include "modem_status.h"
#include "pacing.h"
#include "reception.h"
#include "send_queue.h"
#include "shared_memory.h"
#include "submission.h"
#include "unique_fd.h"

namespace zept::mlink {

struct ModemSession {
  // identity
  std::string tty_name;
  int modem_index = 0;
  int modem_count = 1;

  // descriptors and segments
  int ttyfd = -1;
  UniqueFd commfd;
  UniqueFd unix_fd;
  SharedSegment hp_jobexist;     // key 12, read-only
  SharedSegment usable_segment;  // key 99

  AtEngine at;
  Pacing pacing;
  ModemCharset charset;
  SendQueue queue;
  Submission submission;
  Reception reception;
  ModemStatus status;
  TrafficCounters counters;
};

ModemSession& session();

// Set by the signal handlers, worked off by the loop.
struct SignalEvents {
  volatile sig_atomic_t timer_ticks = 0;
  volatile sig_atomic_t dump_stats = 0;
};
SignalEvents& signal_events();

// The modem's settings file, /var/config/mdm<index>_initstrings: its init
// strings, own number and pacing.
std::string modem_settings_file();

// The modem byte of the key-99 segment ('1' usable, '0' not).
void set_modem_usable(bool usable);

}  // namespace zept::mlink
