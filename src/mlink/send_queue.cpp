// Turns datagrams into work: a recognised command acts on the session or the modem at once, and
// other text is queued as a job reference. The jobs live in the session as a queue plus at most
// one parked job, and the jobs file is rewritten when a datagram adds one. After a restart
// process_unfinished_jobs refills the queue from that file and gives the saved position to the job
// at the head.
#define MLINK_UNIT "mlink"
#include "send_queue.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "diagnostics.h"
#include "file_write.h"
#include "modem_line.h"
#include "modem_session.h"
#include "reception.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/job_reference.h"
#include "wire/transceiver_command.h"
#include "wire/transceiver_report.h"
#include "wire/unfinished_jobs.h"

namespace zept::mlink {

void add_to_send_queue(SendQueueNode node) { session().queue.nodes.push_back(std::move(node)); }

bool is_status_poll(const SendQueueNode& node) {
  return node.reference.starts_with(kStatusPollReference);
}

namespace {

// The job file a reference names; "" for the status poll and for references
// that name none.
std::string job_path_of(std::string_view reference) {
  std::optional<JobReference> decoded = decode_job_reference(reference);
  return decoded ? decoded->path : std::string();
}

}  // namespace

// Compares decoded paths, so two references that differ elsewhere but name one file count as the
// same job. A reference without a path never matches, and is therefore queued again each time it
// comes.
bool holds_job(std::string_view job_path) {
  const ModemSession& t = session();
  if (job_path.empty()) return false;
  auto names = [&](const SendQueueNode& node) {
    return !is_status_poll(node) && job_path_of(node.reference) == job_path;
  };
  for (const SendQueueNode& node : t.queue.nodes)
    if (names(node)) return true;
  return t.queue.parked && names(*t.queue.parked);
}

void rewrite_jobs_file() {
  // The queue in sending order, a parked job last: the position file always
  // belongs to the first line, so a restart never applies one job's position
  // to another.
  ModemSession& t = session();
  std::vector<std::string> references;
  for (const SendQueueNode& node : t.queue.nodes)
    if (!is_status_poll(node)) references.push_back(node.reference);
  if (t.queue.parked) references.push_back(t.queue.parked->reference);
  if (!write_unfinished_jobs(references)) DIAG("cannot write %s", kUnfinishedJobsFile);
}

void write_resume_position(long position) {
  replace_file_whole(kPositionFile, std::to_string(position) + "\n");
}

void process_unfinished_jobs() {
  ModemSession& t = session();
  DIAG("Start processing unfinished jobs");
  for (std::string& reference : read_unfinished_jobs()) {
    SendQueueNode node;
    node.reference = reference;
    // The move has to follow the copy above; the other way round the reference would lose its
    // text.
    node.filename = std::move(reference);
    add_to_send_queue(std::move(node));
  }
  std::ifstream position_file(unit_path(kPositionFile));
  if (!position_file) return;
  std::stringstream content;
  content << position_file.rdbuf();
  int position = leading_number_or_zero(content.str());
  // Applied after the loop because the position belongs to the first line of the jobs file. A
  // value of 0 leaves the head at its first recipient.
  if (position != 0 && !t.queue.nodes.empty()) {
    DIAG("n - %d", position);
    t.queue.nodes.front().resume_offset = position;
  }
}

bool high_priority_job_waits() {
  const ModemSession& t = session();
  size_t offset = sizeof(uint16_t) * static_cast<size_t>(t.modem_index);
  // Each modem has a 16-bit slot: index 3 starts at byte 6, so the segment must hold at least 8
  // bytes. A missing or shorter one counts as no job waiting.
  if (!t.hp_jobexist.valid() || t.hp_jobexist.size() < offset + sizeof(uint16_t)) return false;
  uint16_t flag = 0;  // native, as msgcore writes it
  std::memcpy(&flag, t.hp_jobexist.bytes() + offset, sizeof flag);
  return flag == 1;
}

void request_next_job() {
  ModemSession& t = session();
  // While a high-priority job waits, the parked one stays aside and msgcore is asked instead.
  if (!high_priority_job_waits() && t.queue.parked) {
    add_to_send_queue(std::move(*t.queue.parked));
    // Moving the node out does not empty the optional; without the reset the job would count as
    // parked and be written to the jobs file twice.
    t.queue.parked.reset();
    return;
  }
  sendmessagetomsgcore(next_job_request());
}

void put_in_send_queue(std::string_view datagram) {
  ModemSession& t = session();
  // Anything from the first zero byte on is ignored; without one the whole datagram is used.
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  if (std::optional<TransceiverCommand> command = decode_transceiver_command(text)) {
    switch (command->kind) {
      case TransceiverCommandKind::signal_command:
        if (command->signal_command) t.status.signal_command = *command->signal_command;
        break;
      case TransceiverCommandKind::reset_modem:
        DIAG("calling resetmodem(ttyfd:%d) because commbuf:[%s] matched RESET_MODEM:[%s]", t.ttyfd,
             std::string(text).c_str(), "reset_modem");
        resetmodem(t.ttyfd, "AT+CFUN=0");
        break;
      case TransceiverCommandKind::dialing_limit:
        if (command->dialing_limit) t.submission.dial_limit = *command->dialing_limit;
        break;
    }
    return;
  }
  // A job reference is one line of the jobs file: it ends at a line break.
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text.empty()) return;
  if (holds_job(job_path_of(text))) {
    DIAG("job already held, reference ignored:[%s]", std::string(text).c_str());
    return;
  }
  SendQueueNode node;
  node.reference = std::string(text);
  node.filename = node.reference;
  add_to_send_queue(std::move(node));
  DIAG("adding file to jobs file:[%s]", std::string(text).c_str());
  // Written only after the node is queued, since the file is built from the queue.
  rewrite_jobs_file();
}

}  // namespace zept::mlink
