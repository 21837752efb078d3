#define MLINK_UNIT "mlink"
#include "send_queue.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "diagnostics.h"
#include "modem_line.h"
#include "reception.h"
#include "transceiver.h"
#include "unit_path.h"

namespace zept::mlink {

namespace {

std::vector<std::string> read_lines(const std::string& host_path) {
  std::vector<std::string> lines;
  std::ifstream file(host_path);
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  return lines;
}

// Replaces a small file whole, so that a crash leaves the old or the new one.
bool replace_file(const std::string& host_path, const std::string& content) {
  std::string temporary = host_path + ".new";
  std::FILE* file = std::fopen(temporary.c_str(), "we");
  if (!file) return false;
  bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  written = std::fflush(file) == 0 && written;
  std::fclose(file);
  if (!written || std::rename(temporary.c_str(), host_path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

bool holds_word(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

// The text after the second blank, to the end; none without one.
std::optional<std::string> third_field(std::string_view text) {
  size_t first = text.find(' ');
  if (first == std::string_view::npos) return std::nullopt;
  size_t second = text.find(' ', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(second + 1));
}

}  // namespace

void add_to_send_queue(SendQueueNode node) { state().queue.push_back(std::move(node)); }

void add_to_jobs_file(std::string_view reference) {
  DIAG("adding file to jobs file:[%s]", std::string(reference).c_str());
  std::FILE* file = std::fopen(unit_path(kUnfinishedJobsFile).c_str(), "ae");
  if (!file) return;
  std::fprintf(file, "%.*s\n", static_cast<int>(reference.size()), reference.data());
  std::fflush(file);
  std::fclose(file);
}

void remove_from_jobs_file(std::string_view reference) {
  std::string host_path = unit_path(kUnfinishedJobsFile);
  std::vector<std::string> lines = read_lines(host_path);
  std::string content;
  bool removed = false;
  for (const std::string& line : lines) {
    if (!removed && line == reference) {
      removed = true;
      continue;
    }
    content += line + "\n";
  }
  if (removed) replace_file(host_path, content);
}

bool is_status_poll(const SendQueueNode& node) {
  return node.reference.rfind("/var/config/signal_strength", 0) == 0;
}

void rewrite_jobs_file() {
  // The queue in sending order, a parked job last: the position file always
  // belongs to the first line, so a restart never applies one job's position
  // to another.
  Transceiver& t = state();
  std::string content;
  for (const SendQueueNode& node : t.queue)
    if (!is_status_poll(node)) content += node.reference + "\n";
  if (t.parked_job) content += t.parked_job->reference + "\n";
  replace_file(unit_path(kUnfinishedJobsFile), content);
}

void write_resume_position(long position) {
  replace_file(unit_path(kPositionFile), std::to_string(position) + "\n");
}

void process_unfinished_jobs() {
  Transceiver& t = state();
  DIAG("Start processing unfinished jobs");
  std::string host_path = unit_path(kUnfinishedJobsFile);
  std::ifstream jobs(host_path);
  if (!jobs) return;
  std::string line;
  while (std::getline(jobs, line)) {
    if (line.empty()) continue;
    SendQueueNode node;
    node.reference = line;
    node.filename = line;
    add_to_send_queue(std::move(node));
  }
  std::ifstream position_file(unit_path(kPositionFile));
  if (!position_file) return;
  long position = 0;
  position_file >> position;
  if (position != 0 && !t.queue.empty()) {
    DIAG("n - %ld", position);
    t.queue.front().resume_offset = static_cast<int32_t>(position);
  }
}

void request_next_job() {
  Transceiver& t = state();
  bool high_priority_waits =
      t.hp_jobexist.valid() && *reinterpret_cast<const uint16_t*>(t.hp_jobexist.bytes()) == 1;
  if (!high_priority_waits && t.parked_flag && t.parked_job) {
    add_to_send_queue(std::move(*t.parked_job));
    t.parked_job.reset();
    t.parked_flag = false;
    return;
  }
  sendmessagetomsgcore("P_JB");
}

void put_in_send_queue(std::string_view datagram) {
  Transceiver& t = state();
  std::string_view text = datagram.substr(0, datagram.find('\0'));
  if (holds_word(text, "cmd") && holds_word(text, "signal_strength_cmd")) {
    if (holds_word(text, "AT") || holds_word(text, "at")) {
      if (auto command = third_field(text)) t.signal_command = command->substr(0, 49);
    }
    return;
  }
  if (holds_word(text, "cmd") && holds_word(text, "reset_modem")) {
    DIAG("calling resetmodem(ttyfd:%d) because commbuf:[%s] matched RESET_MODEM:[%s]", t.ttyfd,
         std::string(text).c_str(), "reset_modem");
    resetmodem(t.ttyfd, "AT+CFUN=0");
    return;
  }
  if (holds_word(text, "cmd") && holds_word(text, "set_international_num_dial")) {
    if (auto value = third_field(text)) t.dial_limit = std::atoi(value->c_str());
    return;
  }
  // A job reference is one line of the jobs file: it ends at a line break.
  text = text.substr(0, text.find_first_of("\r\n"));
  if (text.empty()) return;
  SendQueueNode node;
  node.reference = std::string(text);
  node.filename = node.reference;
  if (t.parked_job) {
    add_to_send_queue(std::move(node));
    DIAG("adding file to jobs file:[%s]", std::string(text).c_str());
    rewrite_jobs_file();
  } else {
    add_to_jobs_file(node.reference);
    add_to_send_queue(std::move(node));
  }
}

}  // namespace zept::mlink
