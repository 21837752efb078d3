// The state of the one transceiver process. mlink is single-threaded and its
// parts call one another freely inside one AT dialogue at a time, so their
// shared state lives in one place; signal handlers only touch the flags of
// SignalEvents.
#pragma once

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "shared_memory.h"
#include "unique_fd.h"

namespace zept::mlink {

// One queued job reference.
struct SendQueueNode {
  std::string reference;      // as received; the line of the jobs file
  std::string filename;       // the reference, rewritten to the path when opened
  int32_t resume_offset = 0;  // file position of the next recipient; 0: the first
  int16_t sent_count = 0;     // recipients finished
};

// A message cut short because the modem became disabled.
struct PendingSms {
  bool present = false;
  std::string number;
  std::string text;  // the whole text
  int encoding = 0;
  int total_span = 0;
  int part = 0;  // the part to continue with
  int span_len = 0;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The job being sent.
struct OpenJob {
  std::unique_ptr<std::FILE, FileCloser> file;
  std::string path;
  std::string text;
  bool is_spanned = false;
  int total_span = 0;
  int span_len = 0;
  int16_t priority = 2;
  bool is_api = false;
  uint32_t api_id = 0;
  int16_t api_status = -1;
  int recipients_since_open = 0;
};

struct Transceiver {
  // identity
  std::string tty_name;
  int modem_index = 0;
  int modem_count = 1;

  // descriptors and segments
  int ttyfd = -1;
  UniqueFd commfd;
  UniqueFd unix_fd;
  SharedSegment hp_jobexist;   // key 12, read-only
  SharedSegment modem_status;  // key 99

  // AT engine
  bool busy_flag = false;
  bool sweep_flag = false;
  int reset_depth = 0;
  int init_depth = 0;

  // character sets: the modem's normal set, and whether it was switched
  // for a job (1) or a pending message (2)
  int charset_setting = 0;
  int charset_state = 0;
  int enctype_current = 0;

  // send queue
  std::deque<SendQueueNode> queue;
  std::optional<SendQueueNode> parked_job;
  bool parked_flag = false;
  bool pjb_sent = false;
  OpenJob job;
  std::string saved_reference;
  int16_t job_sent_count = 0;
  PendingSms pending;
  int dial_limit = 0;

  // reception
  std::string cmti_queue;
  int reading_location = 0;
  bool listing_mode = false;

  // status
  bool modem_enabled = false;
  bool sim_ready_seen = false;  // "+WIND: 4" came since the last reset began
  std::string signal_value = "0";
  std::string signal_command = "AT+CSQ";
  std::string sim_status = "Disabled - No SIM";
  int32_t sms_count = 0;
  int period_sent = 0;
  int period_received = 0;
  int period_failed = 0;
  int send_rate = 0;
  int recv_rate = 0;
  int tick_counter = 2;
  double allow_send_start = 0;  // monotonic host seconds
};

Transceiver& state();

// Set by the signal handlers, worked off by the loop.
struct SignalEvents {
  volatile sig_atomic_t timer_ticks = 0;
  volatile sig_atomic_t dump_stats = 0;
};
SignalEvents& signal_events();

// The modem byte of the key-99 segment ('1' usable, '0' not).
void set_modem_usable(bool usable);

}  // namespace zept::mlink
