// The send queue and the two files that carry it over a restart:
// /var/run/unfinished_jobs (wire/unfinished_jobs.h) and
// /var/run/ftell_pos_of_jobs_file (the head job's resume position).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zept::mlink {

// One queued job reference.
struct SendQueueNode {
  std::string reference;      // as received; the line of the jobs file
  std::string filename;       // the reference, rewritten to the path when opened
  int32_t resume_offset = 0;  // file position of the next recipient; 0: the first
  int16_t sent_count = 0;     // recipients finished
};

struct SendQueue {
  std::deque<SendQueueNode> nodes;      // the head is the job being sent
  std::optional<SendQueueNode> parked;  // put aside while a high-priority job goes
  bool first_request_sent = false;      // the first "P_JB" since the start
};

inline constexpr const char* kPositionFile = "/var/run/ftell_pos_of_jobs_file";
// The entry the status timer queues: a signal reading between two jobs'
// recipients, no file and never a line of the jobs file.
inline constexpr std::string_view kStatusPollReference = "/var/config/signal_strength";

void add_to_send_queue(SendQueueNode node);
void write_resume_position(long position);
// Writes the jobs file from the queue (a parked job last).
void rewrite_jobs_file();
bool is_status_poll(const SendQueueNode& node);
// Whether a queued, running or parked job names this job file: msgcore sends
// a reference again when it cannot tell that the first one arrived.
bool holds_job(std::string_view job_path);
void process_unfinished_jobs();
// The key-12 flag of this modem: a priority-3 job waits in msgcore's queue.
bool high_priority_job_waits();
// Asks msgcore for the next job, unless a parked job may go on instead.
void request_next_job();

// Handles one datagram of the command port.
void put_in_send_queue(std::string_view datagram);

}  // namespace zept::mlink
