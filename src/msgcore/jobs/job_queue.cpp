/*
 * Keeps waiting send jobs in an SQLite table and hands them out one by one. queue_request and
 * queue_broadcast turn a file into a row; create_job_from_pending_jobs takes a row of the highest
 * waiting priority, writes its data back to a file, has a job file built from it and sends a
 * reference to the transceiver or the load balancer. The counters mirror the table and decide
 * which priorities are searched, so they must be loaded after the database is opened and before
 * jobs are handed out. job_in_progress_ holds back transceiver jobs until the next one is
 * requested.
 */
#include "job_queue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "datagram.h"
#include "file_write.h"
#include "parsing.h"
#include "request_name.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/endpoints.h"
#include "wire/job_reference.h"
#include "wire/outbox_record.h"
#include "wire/unfinished_jobs.h"

namespace zept::msgcore {

// find_row fills the column fields and write_row_file derives the rest from the header;
// dispatch_row and delete_row then work from this copy, not from the table.
struct JobQueue::QueuedRow {
  int64_t rowid = 0;
  std::string header;
  int modem = 0;
  int priority = 0;
  std::string queued_at;
  std::string data;
  // What the header says.
  bool broadcast = false;
  bool from_sms = false;  // a broadcast trigger received by SMS
  std::string user;
  int broadcast_priority = 0;
  std::string file_path;  // where the row's request or broadcast record was written
};

namespace {

constexpr const char* kBroadcastFromSms = "ISABROADCASTTRIGGER";
constexpr const char* kBroadcastFromInterface = "SENDAPIBRD";

// A table name cannot be bound as an SQL parameter, so it is formatted in here while values stay
// as "?". The format needs exactly one %s, and the result must fit in 512 bytes.
std::string table_sql(const char* format) {
  char sql[512];
  std::snprintf(sql, sizeof sql, format, kJobTable);
  return sql;
}

void sql_error(Database& db) { std::fprintf(stderr, "SQL error: %s\n", db.error_message().c_str()); }

// Local time as "%02d/%02d/%02d:%02d:%02d:%02d" (two-digit year first).
std::string queue_time_now() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char text[32];
  // tm_year counts from 1900 and tm_mon from 0: March 2025 has 125 and 2, which print as "25/03".
  std::snprintf(text, sizeof text, "%02d/%02d/%02d:%02d:%02d:%02d", local.tm_year % 100,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// Makes text fit for an SQL literal: "it's" becomes "it''s". Only the trace of the last insert
// uses it; the insert itself binds its values.
std::string doubled_quotes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out;
}

// Turns the zero-based index into the number the outlets take: 0 becomes 1, and an index out of
// range, such as -1, also becomes 1.
int modem_number_of(int modem_index) {
  return modem_index >= 0 && modem_index < endpoints::kMaxModems ? modem_index + 1 : 1;
}

}  // namespace

void JobQueue::mark_queue_full() {
  job_full_marker_ = true;
  // An existing marker file is no error, since the queue can be found full many times before a row
  // leaves. delete_row removes the file and clears the flag.
  if (!create_new_file(kJobFullMarker, "", 0644) && errno != EEXIST)
    log_printf(LOG_WARNING, "cannot create %s: %s", kJobFullMarker, std::strerror(errno));
}

void increment_wrapping(int32_t& counter) {
  // The addition is done unsigned because signed overflow is undefined. From 2147483647 the result
  // converts to a negative number, which restarts the counter at 0.
  uint32_t next = static_cast<uint32_t>(counter) + 1;
  counter = static_cast<int32_t>(next);
  if (counter < 0) counter = 0;
}

int JobQueue::init_sqlite() {
  int rc = db_.open(kJobDatabase);
  if (rc != SQLITE_OK) {
    std::fprintf(stderr, "debug: %s: %d: %s: Can't open database: %s\n", __FILE_NAME__, __LINE__,
                 __func__, db_.error_message().c_str());
    db_.close();
    return rc;
  }
  bool exists = db_.query_int("select count(*) from sqlite_master where type='table' and name=?",
                              {std::string_view(kJobTable)}) > 0;
  if (!exists && db_.exec(table_sql(kCreateJobTable)) != SQLITE_OK) sql_error(db_);
  return SQLITE_OK;
}

void JobQueue::close() { db_.close(); }

void JobQueue::attach_high_priority_flags(SharedSegment segment) {
  // A marker left by an earlier run goes with the next job that leaves.
  job_full_marker_ = access(unit_path(kJobFullMarker).c_str(), F_OK) == 0;
  high_priority_flags_ = std::move(segment);
  // Clears two 16-bit flags. Attach the segment before init_counters_from_table: its recount sets
  // the flags for waiting rows, and clearing them afterwards would hide those rows.
  if (high_priority_flags_.valid()) std::memset(high_priority_flags_.bytes(), 0, 4);
}

void JobQueue::recount_high_priority_jobs() {
  const std::string per_modem =
      table_sql("select count(*) from %s where (modem_index=? AND priority=?)");
  for (int modem = 0; modem < endpoints::kMaxModems; ++modem) {
    int64_t count = db_.query_int(per_modem, {int64_t{modem}, int64_t{3}});
    high_priority_count_[modem] = count > 0 ? static_cast<int>(count) : 0;
    set_high_priority_flag(modem, count > 0);
  }
}

void JobQueue::init_counters_from_table() {
  // Rows left by an earlier run count from the start, so none is stranded.
  const std::string by_priority = table_sql("select count(*) from %s where priority = ?");
  // create_job_from_pending_jobs skips a priority whose counter is 0, so these numbers decide
  // whether old rows are found at all.
  counters_.total = static_cast<int32_t>(db_.query_int(table_sql("select count(*) from %s"), {}));
  counters_.low = static_cast<int32_t>(db_.query_int(by_priority, {int64_t{1}}));
  counters_.normal = static_cast<int32_t>(db_.query_int(by_priority, {int64_t{2}}));
  counters_.high = static_cast<int32_t>(db_.query_int(by_priority, {int64_t{3}}));
  recount_high_priority_jobs();
  write_job_stats();
}

int JobQueue::high_priority_count(int modem) const {
  return modem >= 0 && modem < endpoints::kMaxModems ? high_priority_count_[modem] : 0;
}

int JobQueue::high_priority_flag(int modem) const {
  if (!high_priority_flags_.valid() || modem < 0 || modem >= endpoints::kMaxModems) return 0;
  uint16_t flag;
  // Each modem has one 16-bit word, so the flag of modem 1 starts at byte 2. memcpy avoids any
  // demand on the alignment of the shared bytes.
  std::memcpy(&flag, high_priority_flags_.bytes() + 2 * modem, sizeof flag);
  return flag;
}

void JobQueue::set_high_priority_flag(int modem, bool on) {
  if (!high_priority_flags_.valid() || modem < 0 || modem >= endpoints::kMaxModems) return;
  uint16_t flag = on ? 1 : 0;  // shared memory holds native words
  std::memcpy(high_priority_flags_.bytes() + 2 * modem, &flag, sizeof flag);
}

// Returns a pointer into counters_, so callers change the counter in place. A priority outside 1
// to 3 has no counter, and callers that take the priority from outside must check for null.
int32_t* JobQueue::priority_counter(int priority) {
  switch (priority) {
    case 1: return &counters_.low;
    case 2: return &counters_.normal;
    case 3: return &counters_.high;
    default: return nullptr;
  }
}

void JobQueue::write_job_stats() const {
  // While one job is being handed out, several steps change the counters. Each call then only
  // leaves a note, and create_job_from_pending_jobs writes the file once at the end.
  if (stats_deferred_) {
    stats_pending_ = true;
    return;
  }
  stats_pending_ = false;
  char text[96];
  std::snprintf(text, sizeof text, "%d\n%d\n%d\n%d\n%d\n%d", counters_.total, counters_.low,
                counters_.normal, counters_.high, counters_.to_lb, counters_.to_mlink);
  // The pages read it at any moment: replaced whole.
  if (!replace_file_whole(kJobStatsFile, text))
    log_printf(LOG_WARNING, "cannot write %s: %s", kJobStatsFile, std::strerror(errno));
}

bool JobQueue::database_too_large(bool& missing) {
  long size = file_size(kJobDatabase);
  // An empty database file counts as missing, just like one whose size is reported as negative.
  missing = size <= 0;
  return size > kDatabaseSizeLimit;
}

// The counterpart of delete_row: whatever is raised here for a new row must be lowered there, or
// the counters drift away from the table.
void JobQueue::count_added(int modem, int priority) {
  increment_wrapping(counters_.total);
  if (int32_t* counter = priority_counter(priority)) increment_wrapping(*counter);
  if (priority == 3 && modem >= 0 && modem < endpoints::kMaxModems) {
    ++high_priority_count_[modem];
    set_high_priority_flag(modem, true);
  }
  write_job_stats();
}

bool JobQueue::insert_row(const std::string& header, int modem, int priority,
                          const std::string& data) {
  std::string queued_at = queue_time_now();
  // A trace of the last insert, with the values as SQL literals.
  std::string trace = "insert into " + std::string(kJobTable) +
                      " (job_header, modem_index, priority, dt_time, job_data) values ('" +
                      doubled_quotes(header) + "','" + std::to_string(modem) + "','" +
                      std::to_string(priority) + "','" + queued_at + "','" + doubled_quotes(data) +
                      "')";
  recreate_file(kQueryTraceFile, trace, 0644);
  // The values are bound rather than pasted into the statement, so quotes in a request cannot end
  // it early. The row is counted only once the insert has succeeded.
  int rc = db_.run(table_sql("insert into %s (job_header, modem_index, priority, dt_time, job_data) "
                             "values (?,?,?,?,?)"),
                   {std::string_view(header), int64_t{modem}, int64_t{priority},
                    std::string_view(queued_at), std::string_view(data)});
  if (rc != SQLITE_OK) {
    sql_error(db_);
    return false;
  }
  count_added(modem, priority);
  return true;
}

// Only a refused path is answered with an error. Later failures are answered "OK", and where the
// code reports them to the sender it does so through the message status.
std::string JobQueue::queue_request(const std::string& command) {
  RequestCommand request = parse_request_command(command);
  if (!is_request_file_path(request.path)) {
    log_printf(LOG_WARNING, "send request refused: [%s] is not a temporary file",
               request.path.c_str());
    return "ERROR:Invalid request file";
  }
  JobNameFields fields = parse_job_name(request.path);
  auto fail_interface = [&](int code) {
    // Only interface jobs get a status; for other requests this does nothing.
    if (request.interface_job) services_.status.set_status(fields.message_id, code);
  };

  bool database_missing = false;
  if (database_too_large(database_missing)) {
    mark_queue_full();
    fail_interface(kStatusSystemBusy);
    remove_request_file(request.path);
    log_printf(LOG_WARNING, "job queue full: request %s refused", request.path.c_str());
    return "OK";
  }
  if (database_missing) {
    remove_request_file(request.path);
    return "OK";
  }

  const std::string host_path = unit_path(request.path);
  struct stat info;
  if (stat(host_path.c_str(), &info) != 0) {
    fail_interface(kStatusError);
    return "OK";
  }
  if (info.st_size < 1 || info.st_size > kRequestSizeLimit) {
    remove_request_file(request.path);
    fail_interface(kStatusError);
    log_printf(LOG_WARNING, "send request %s dropped: %ld bytes", request.path.c_str(),
               static_cast<long>(info.st_size));
    return "OK";
  }
  std::ifstream in(host_path, std::ios::binary);
  if (!in) {
    fail_interface(kStatusError);
    remove_request_file(request.path);
    return "OK";
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The content is in memory now, so the file can go before the row is inserted.
  remove_request_file(request.path);
  if (data.size() < static_cast<size_t>(info.st_size)) return "OK";
  // The file may have grown between stat and the read, so the limit is applied again to what was
  // really read.
  if (data.size() > static_cast<size_t>(kRequestSizeLimit)) data.resize(kRequestSizeLimit);

  // The whole command is kept as the row's header, because write_row_file and the dispatch steps
  // parse it again for the path and the kind of job.
  insert_row(command, fields.modem, fields.priority, data);
  return "OK";
}

int JobQueue::queue_broadcast(const std::string& record_path, bool from_sms,
                              const std::string& user, int priority, uint32_t message_id) {
  bool database_missing = false;
  if (database_too_large(database_missing)) {
    mark_queue_full();
    services_.status.set_status(message_id, kStatusSystemBusy);
    unlink(unit_path(record_path).c_str());
    return 0;
  }
  std::ifstream in(unit_path(record_path), std::ios::binary);
  if (!in) return 0;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The record file is removed as soon as it has been read, whether or not its size is then
  // accepted.
  unlink(unit_path(record_path).c_str());
  if (data.empty() || data.size() > static_cast<size_t>(kRequestSizeLimit)) return 0;
  char header[300];
  // write_row_file takes this header apart again, so the word, the user and the priority must stay
  // in this order with single blanks between them.
  std::snprintf(header, sizeof header, "%s %s %d", from_sms ? kBroadcastFromSms : kBroadcastFromInterface,
                user.c_str(), priority);
  // Stored under modem index 0, the index find_row searches.
  return insert_row(header, 0, priority, data) ? 1 : 0;
}

// Picks the row with the lowest rowid of the given priority, which keeps rows of equal priority in
// the order they were added. Returns false both when there is none and when the query fails.
bool JobQueue::find_row(int priority, QueuedRow& row) {
  bool found = false;
  int rc = db_.run(table_sql("select rowid, job_header, modem_index, priority, dt_time, job_data "
                             "from %s where (modem_index = 0 AND priority = ?) order by rowid limit 1"),
                   {int64_t{priority}}, [&](Statement& s) {
                     row.rowid = s.column_int(0);
                     row.header = s.column_text(1);
                     row.modem = static_cast<int>(s.column_int(2));
                     row.priority = static_cast<int>(s.column_int(3));
                     row.queued_at = s.column_text(4);
                     row.data = s.column_text(5);
                     found = true;
                     return false;
                   });
  if (rc != SQLITE_OK) sql_error(db_);
  return found;
}

// Writes the row's data back to a file and works out how it must be dispatched. On false the
// caller dispatches nothing for this row and goes on to the next lower priority.
bool JobQueue::write_row_file(QueuedRow& row) {
  if (row.data.empty()) return false;
  std::string_view header(row.header);
  if (header.starts_with(kBroadcastFromSms) || header.starts_with(kBroadcastFromInterface)) {
    row.broadcast = true;
    row.from_sms = header.starts_with(kBroadcastFromSms);
    // "<word> <user> <priority>"
    std::string_view rest = header.substr(header.find(' ') == std::string_view::npos
                                              ? header.size()
                                              : header.find(' ') + 1);
    // The user may contain blanks, so only the last one separates the priority: "night shift 2"
    // gives the user "night shift". The number itself is not read, as the priority column already
    // holds it.
    size_t blank = rest.rfind(' ');
    row.user = std::string(blank == std::string_view::npos ? rest : rest.substr(0, blank));
    row.broadcast_priority = row.priority;
    row.file_path = std::string("/var/tmp/") + (row.from_sms ? kBroadcastFromSms : kBroadcastFromInterface);
    // Made afresh: the temporary directories are writable by everyone, and
    // msgcore never writes through a name somebody else planted.
    return recreate_file(row.file_path, row.data, 0644);
  }
  if (!header.starts_with("send-sms")) return false;
  // The path comes from the stored header and is about to be written to, so it is checked again
  // here.
  RequestCommand request = parse_request_command(header);
  if (!is_request_file_path(request.path)) {
    log_printf(LOG_WARNING, "queued request passed over: [%s] is not a temporary file",
               request.path.c_str());
    return false;
  }
  row.file_path = request.path;
  if (!recreate_file(request.path, row.data, 0644)) return false;
  return services_.requests.convert_request(request.path);
}

void JobQueue::store_handed_jobs() {
  if (!write_handed_jobs(handed_))
    log_printf(LOG_WARNING, "cannot write %s: %s", kHandedJobsFile, std::strerror(errno));
}

// Replaces the list in memory with the stored one, so it has to run before any job is handed over.
void JobQueue::recover_handed_jobs() { handed_ = read_handed_jobs(); }

bool JobQueue::send_to_transceiver(int modem_index, std::string_view reference) {
  const int modem = modem_number_of(modem_index);
  // Remembered first: the datagram dies with a transceiver that has not read
  // it, and msgcore may die right after sending.
  if (handed_.size() >= kMaxHandedJobs) {
    log_printf(LOG_WARNING, "job [%s] no longer remembered: %zu handed since the transceiver last asked",
               printable_for_log(handed_.front().datagram.substr(0, handed_.front().datagram.find('\0'))).c_str(),
               handed_.size());
    // New entries go to the back, so the one dropped at the limit is the oldest.
    handed_.erase(handed_.begin());
  }
  handed_.push_back({modem, std::string(reference)});
  store_handed_jobs();
  // A failed send still leaves the job in handed_, so hand_unclaimed_jobs_again can offer it
  // later. The flag and the counter change only when the datagram went out.
  if (!services_.outlets.to_mlink(modem, reference)) {
    log_printf(LOG_WARNING, "job [%s] not handed to the transceiver of modem %d",
               printable_for_log(reference.substr(0, reference.find('\0'))).c_str(), modem);
    return false;
  }
  job_in_progress_ = true;
  increment_wrapping(counters_.to_mlink);
  write_job_stats();
  return true;
}

void JobQueue::answer_no_jobs() {
  services_.outlets.to_spreader(encode_lb_no_jobs());
  // With the flag set, create_job_from_pending_jobs hands nothing to the transceiver until
  // next_job_requested clears it.
  job_in_progress_ = true;
}

void JobQueue::expand_and_send(const std::string& command) {
  ExpandResult result = services_.requests.expand_request(command, JobDestination::transceiver);
  if (result.job_path.empty()) return;
  RequestCommand request = parse_request_command(command);
  JobNameFields fields = parse_job_name(request.path);
  // A job file exists at this point although the recipient is invalid, so it is deleted instead of
  // sent.
  if (result.invalid_recipient) {
    if (request.interface_job) services_.status.set_status(fields.message_id, kStatusInvalidRecipient);
    unlink(unit_path(result.job_path).c_str());
    return;
  }
  // Interface jobs need their own form of reference, because its prefix is what marks them as such
  // to the receiver.
  send_to_transceiver(fields.modem, request.interface_job ? interface_job_reference(result.job_path)
                                                          : job_reference(result.job_path));
}

void JobQueue::dispatch_row(const QueuedRow& row, JobDestination destination) {
  if (row.broadcast) {
    dispatch_broadcast(row, destination);
    return;
  }
  if (destination == JobDestination::transceiver) {
    expand_and_send(row.header);
    return;
  }
  ExpandResult result = services_.requests.expand_request(row.header, destination);
  if (result.job_path.empty()) {
    // The job was dropped while expanding; the balancer still gets an answer.
    answer_no_jobs();
    return;
  }
  // Counted before the reference is sent, unlike the transceiver's counter, which rises only after
  // a successful send.
  increment_wrapping(counters_.to_lb);
  write_job_stats();
  bool interface_job = parse_request_command(row.header).interface_job;
  services_.outlets.to_spreader(interface_job ? distributed_interface_reference(result.job_path)
                                              : job_reference(result.job_path));
}

void JobQueue::dispatch_broadcast(const QueuedRow& row, JobDestination destination) {
  if (destination == JobDestination::transceiver) {
    BroadcastJob job = services_.broadcasts.build_queued_broadcast(
        row.file_path, row.from_sms, row.user, row.broadcast_priority, destination);
    if (job.job_path.empty() || !job.has_recipients) {
      services_.status.set_status(job.message_id, kStatusBroadcastError);
    } else if (send_to_transceiver(row.modem, row.from_sms
                                                  ? queued_broadcast_reference(row.modem, job.job_path)
                                                  : queued_interface_broadcast_reference(job.job_path))) {
      std::fprintf(stderr, "debug: %s: %d: %s: Job sent to mlink\n", __FILE_NAME__, __LINE__, __func__);
    }
  } else {
    // The copy is made from the row's file, so this must come before the unlink at the end. It is
    // queued as an ordinary request and becomes a row of its own.
    if (row.from_sms) {
      std::string copy = services_.broadcasts.write_sender_copy(row.file_path);
      if (!copy.empty()) queue_request("send-sms " + copy);
    }
    BroadcastJob job = services_.broadcasts.build_queued_broadcast(
        row.file_path, row.from_sms, row.user, row.broadcast_priority, destination);
    if (job.job_path.empty()) {
      answer_no_jobs();
    } else {
      increment_wrapping(counters_.to_lb);
      write_job_stats();
      services_.outlets.to_spreader(row.from_sms ? job_reference(job.job_path)
                                                 : distributed_interface_reference(job.job_path));
    }
  }
  // The file was only written for this dispatch, and its name is the same for all broadcasts of
  // one origin, so it goes after either branch.
  unlink(unit_path(row.file_path).c_str());
}

void JobQueue::delete_row(const QueuedRow& row) {
  int rc = db_.run(table_sql("delete from %s where rowid = ?"), {row.rowid});
  if (rc != SQLITE_OK) {
    sql_error(db_);
    return;
  }
  // If no row was deleted there is nothing to subtract, and the counters stay as they are.
  if (db_.changes() == 0) return;
  if (counters_.total > 0) --counters_.total;
  if (int32_t* counter = priority_counter(row.priority); counter && *counter > 0) --*counter;
  write_job_stats();
  // One departed row is enough to lift the marker; if the database is still too large, the next
  // request sets it again.
  if (job_full_marker_) {
    unlink(unit_path(kJobFullMarker).c_str());
    job_full_marker_ = false;
  }
  if (row.priority == 3 && row.modem >= 0 && row.modem < endpoints::kMaxModems) {
    // The flag stays on until the last high-priority row of this modem has left: with a count of
    // 2, the first deletion leaves 1 and the flag set.
    if (--high_priority_count_[row.modem] <= 0) {
      high_priority_count_[row.modem] = 0;
      set_high_priority_flag(row.modem, false);
    }
  }
}

void JobQueue::create_job_from_pending_jobs(JobDestination destination) {
  if (destination == JobDestination::transceiver && job_in_progress_) return;
  QueuedRow row;
  bool taken = false;
  for (int priority = 3; priority >= 1 && !taken; --priority) {
    if (*priority_counter(priority) == 0) continue;
    // Starts from a clean row, since an attempt at a higher priority may have filled some fields
    // before it failed.
    row = QueuedRow{};
    taken = find_row(priority, row) && write_row_file(row);
  }
  if (!taken) {
    if (destination == JobDestination::load_balancer) answer_no_jobs();
    return;
  }
  stats_deferred_ = true;
  // The row is deleted only after it has been dispatched, so a process that ends between the two
  // steps still finds it in the table. Sending raises one counter and deleting lowers others, yet
  // the statistics file is written once.
  dispatch_row(row, destination);
  delete_row(row);
  stats_deferred_ = false;
  if (stats_pending_) write_job_stats();
}

bool JobQueue::hand_unclaimed_jobs_again() {
  if (handed_.empty()) return false;
  const std::vector<std::string> held = unfinished_job_paths();
  std::erase_if(handed_, [&](const HandedJob& job) {
    std::optional<JobReference> reference = decode_job_reference(job.datagram);
    if (!reference || reference->path.empty()) return true;
    // Ended (the transceiver deletes the job file at its end), or held.
    struct stat info;
    // A job whose file is gone has nothing left to send. One whose path is among the unfinished
    // jobs has already been taken and would be sent twice.
    if (lstat(unit_path(reference->path).c_str(), &info) != 0) return true;
    return std::find(held.begin(), held.end(), reference->path) != held.end();
  });
  // An empty list is not stored here; next_job_requested does that if no new job has been handed
  // over by then.
  if (handed_.empty()) return false;
  store_handed_jobs();
  for (const HandedJob& job : handed_) {
    log_printf(LOG_WARNING, "job [%s] handed again: the transceiver never took it",
               printable_for_log(job.datagram.substr(0, job.datagram.find('\0'))).c_str());
    if (services_.outlets.to_mlink(job.modem, job.datagram)) job_in_progress_ = true;
  }
  // next_job_requested clears the flag before calling, so true here means that at least one job
  // was sent again.
  return job_in_progress_;
}

void JobQueue::next_job_requested() {
  job_in_progress_ = false;
  // Noted before the list is pruned, because afterwards an empty list would not show whether the
  // stored one still has entries.
  const bool remembered = !handed_.empty();
  if (hand_unclaimed_jobs_again()) return;
  create_job_from_pending_jobs(JobDestination::transceiver);
  // Nothing handed since: the record of the earlier jobs goes.
  if (remembered && handed_.empty()) store_handed_jobs();
}

void JobQueue::record_outcome(const LbOutcome& outcome) {
  const uint32_t id = outcome.message_id;
  // Only ids above 0 get a status, but the distribution is completed or discarded for id 0 too. A
  // result that cannot be decoded returns early and changes neither.
  int distribution_value = 0;
  switch (outcome.mode) {
    case kLbSeveralSlaves: {
      if (id > 0) {
        SlaveOutcome slaves;
        slaves.slave_ids_in_file = true;
        services_.status.set_status(id, kStatusToSlaves, &slaves);
      }
      distribution_value = kOutboxHandlerSeveralSlaves;
      break;
    }
    case kLbOneSlaveOneId: {
      std::optional<LbSlaveResult> result =
          outcome.result ? decode_lb_slave_result(*outcome.result) : std::nullopt;
      if (!result) return;
      SlaveOutcome slave;
      slave.slave_address = std::move(result->address);
      slave.slave_number = result->slave_number;
      slave.slave_message_id = result->slave_message_id;
      distribution_value = slave.slave_number;
      if (id > 0) services_.status.set_status(id, kStatusToSlave, &slave);
      break;
    }
    case kLbOneSlaveIdsInFile: {
      SlaveOutcome slave;
      if (!outcome.result || !parse_whole_number(*outcome.result, slave.slave_number)) return;
      slave.slave_ids_in_file = true;
      distribution_value = slave.slave_number;
      if (id > 0) services_.status.set_status(id, kStatusToSlave, &slave);
      break;
    }
    case kLbNoSlave:
      // Only a result that begins with "ERROR" counts as a failed distribution; it discards the
      // distribution instead of completing it.
      if (!outcome.result || !outcome.result->starts_with("ERROR")) return;
      if (id > 0) services_.status.set_status(id, kStatusDistributionError);
      services_.requests.discard_distribution();
      return;
    default:
      return;
  }
  services_.requests.complete_distribution(distribution_value);
}

void JobQueue::handle_lb_message(std::string_view text) {
  LbMessage message = decode_lb_message(text);
  // One message can report the last job and ask for the next. The report comes first, so the
  // earlier distribution is settled before a new one begins.
  if (message.outcome) record_outcome(*message.outcome);
  if (message.take_job) create_job_from_pending_jobs(JobDestination::load_balancer);
}

std::string JobQueue::cancel_jobs(std::string_view priority_text) {
  std::optional<int> read = parse_leading_number(priority_text);
  if (!read) return "ERROR";
  const int priority = *read;

  // The script runs in the background with its output discarded, so the answer does not wait for
  // it. The priority was read as a number and is printed again from it, so no other input text
  // reaches the shell.
  run_shell(shell_quote(unit_path(kStatsCleanupScript)) + " " + std::to_string(priority) +
            " >/dev/null 2>&1 &");
  if (priority < 0) return "ERROR";
  // Priority 0 stands for all rows; any other value deletes only the rows of that priority.
  int rc = priority == 0 ? db_.run(table_sql("delete from %s"), {})
                         : db_.run(table_sql("delete from %s where (priority = ?)"), {int64_t{priority}});
  if (rc != SQLITE_OK) {
    sql_error(db_);
    return "ERROR";
  }
  bool counted = false;
  int64_t remaining = 0;
  rc = db_.run(table_sql("select count(*) from %s"), {}, [&](Statement& s) {
    remaining = s.column_int(0);
    counted = true;
    return false;
  });
  if (rc != SQLITE_OK || !counted) {
    sql_error(db_);
    return "ERROR";
  }
  // The total is counted afresh from the table. With ten rows, four of them high, cancelling
  // priority 3 leaves a total of 6 and a high counter of 0, and the recount below clears the modem
  // flags.
  counters_.total = static_cast<int32_t>(remaining);
  if (priority == 0) {
    counters_.total = counters_.low = counters_.normal = counters_.high = 0;
  } else if (int32_t* counter = priority_counter(priority)) {
    *counter = 0;
  }
  // Cancelled high-priority jobs no longer wait: the transceiver must not
  // keep a job parked for them.
  recount_high_priority_jobs();
  write_job_stats();
  return "SUCCESS";
}

}  // namespace zept::msgcore
