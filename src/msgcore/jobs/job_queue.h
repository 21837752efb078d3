// The persistent send-job queue (/var/Jobs/PendingJobs.db), its counters,
// the high-priority flags in shared memory, and the hand-over of jobs to the
// transceiver and to the load balancer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "api_status.h"
#include "broadcast_jobs.h"
#include "job_destination.h"
#include "msgcore_paths.h"
#include "outlets.h"
#include "send_request.h"
#include "shared_memory.h"
#include "sqlite_db.h"
#include "wire/endpoints.h"
#include "wire/handed_jobs.h"
#include "wire/lb_message.h"

namespace zept::msgcore {

inline constexpr const char* kCreateJobTable =
    "create table %s (job_header varchar(300), modem_index INTEGER, priority INTEGER,  dt_time "
    "datetime, job_data varchar(5120))";
inline constexpr long kDatabaseSizeLimit = 4194303;
inline constexpr long kRequestSizeLimit = 5120;

struct JobCounters {
  int32_t total = 0;
  int32_t low = 0;     // priority 1
  int32_t normal = 0;  // priority 2
  int32_t high = 0;    // priority 3
  int32_t to_lb = 0;
  int32_t to_mlink = 0;
};

// The collaborators the queue hands work to.
struct QueueServices {
  Outlets& outlets;
  SendRequestExpander& requests;
  BroadcastBuilder& broadcasts;
  StatusRecorder& status;
};

class JobQueue {
 public:
  explicit JobQueue(QueueServices services) : services_(services) {}

  // Opens or creates the database and its table. SQLITE_OK, or the error
  // (the caller ends start-up).
  int init_sqlite();
  void close();
  bool is_open() const { return db_.is_open(); }

  // The hp_jobexist flags (native 16-bit words, one per modem); counts the
  // queued jobs of each priority and the high-priority ones per modem.
  void attach_high_priority_flags(SharedSegment segment);
  void init_counters_from_table();

  // A "send-sms" command arriving while a job is in progress. The reply for
  // the client: "OK", or an error text when the request was refused.
  std::string queue_request(const std::string& command);
  // A broadcast record written by the trigger actions. 1 when queued.
  int queue_broadcast(const std::string& record_path, bool from_sms, const std::string& user,
                      int priority, uint32_t message_id);

  // Takes the next job (priority 3, 2, 1, oldest first) to `destination`.
  void create_job_from_pending_jobs(JobDestination destination);
  // "P_JB" from the transceiver.
  void next_job_requested();
  // A datagram from the load balancer.
  void handle_lb_message(std::string_view text);
  // Expands a converted request for local sending and hands its job to the
  // transceiver.
  void expand_and_send(const std::string& command);

  // "sms-jobs-cancel" with the rest of its text; "SUCCESS" or "ERROR".
  std::string cancel_jobs(std::string_view priority_text);

  // Hands a job's reference to the transceiver of modem `modem_index`
  // (0-based; one outside 0 to 7 means the first). The reference is
  // remembered (wire/handed_jobs.h) before it is sent, until the transceiver
  // is seen to hold it. The job is in progress once the transceiver has its
  // reference; a failed send is logged and leaves the queue idle. True when
  // sent.
  bool send_to_transceiver(int modem_index, std::string_view reference);
  // The references an earlier run handed over and never saw taken (at
  // start-up: the start kills every transceiver).
  void recover_handed_jobs();
  void write_job_stats() const;

  bool job_in_progress() const { return job_in_progress_; }
  void set_job_in_progress(bool value) { job_in_progress_ = value; }
  const JobCounters& counters() const { return counters_; }
  int high_priority_count(int modem) const;
  int high_priority_flag(int modem) const;
  Database& database() { return db_; }

 private:
  struct QueuedRow;
  bool database_too_large(bool& missing);
  // The queue is over its size: the marker file tells the pages.
  void mark_queue_full();
  bool insert_row(const std::string& header, int modem, int priority, const std::string& data);
  bool find_row(int priority, QueuedRow& row);
  bool write_row_file(QueuedRow& row);
  void dispatch_row(const QueuedRow& row, JobDestination destination);
  void dispatch_broadcast(const QueuedRow& row, JobDestination destination);
  void answer_no_jobs();
  void delete_row(const QueuedRow& row);
  void count_added(int modem, int priority);
  // Counts the queued priority-3 jobs of every modem again and sets the flags.
  void recount_high_priority_jobs();
  void set_high_priority_flag(int modem, bool on);
  void record_outcome(const LbOutcome& outcome);
  // At a request for work: hands again every remembered reference whose job
  // file is still there and that the transceiver does not list as held.
  // True when one was handed (the job is in progress again).
  bool hand_unclaimed_jobs_again();
  void store_handed_jobs();
  int32_t* priority_counter(int priority);

  QueueServices services_;
  Database db_;
  SharedSegment high_priority_flags_;
  JobCounters counters_;
  int high_priority_count_[endpoints::kMaxModems] = {};
  bool job_in_progress_ = false;
  // Handed to a transceiver, not yet seen held; oldest first. Several only
  // when broadcasts go out beside a job, so a few suffice.
  static constexpr size_t kMaxHandedJobs = 16;
  std::vector<HandedJob> handed_;
  bool job_full_marker_ = false;
  // While a job is being taken the statistics are written once, at its end.
  bool stats_deferred_ = false;
  mutable bool stats_pending_ = false;
};

// Increments a job counter, wrapping to 0 when it turns negative.
void increment_wrapping(int32_t& counter);

}  // namespace zept::msgcore
