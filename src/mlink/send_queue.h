// The send queue and the two files that carry it over a restart:
// /var/run/unfinished_jobs (one reference per line) and
// /var/run/ftell_pos_of_jobs_file (the head job's resume position).
#pragma once

#include <string>
#include <string_view>

#include "transceiver.h"

namespace zept::mlink {

inline constexpr const char* kUnfinishedJobsFile = "/var/run/unfinished_jobs";
inline constexpr const char* kPositionFile = "/var/run/ftell_pos_of_jobs_file";

void add_to_send_queue(SendQueueNode node);
void write_resume_position(long position);
// Writes the jobs file from the queue (a parked job last).
void rewrite_jobs_file();
bool is_status_poll(const SendQueueNode& node);
void process_unfinished_jobs();
// The key-12 flag of this modem: a priority-3 job waits in msgcore's queue.
bool high_priority_job_waits();
// Asks msgcore for the next job, unless a parked job may go on instead.
void request_next_job();

// Handles one datagram of the command port.
void put_in_send_queue(std::string_view datagram);

}  // namespace zept::mlink
