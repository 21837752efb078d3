// The SMS statistics page, the statistics arrays of the home page scripts and
// the signal and sent-total lines. They read the files the daemons keep:
// the transceiver's statistics file (refreshed on request), the stores'
// counts and msgcore's trigger, job and interface counters.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "big_endian.h"
#include "page_output.h"
#include "parsing.h"
#include "statistics_pages.h"
#include "time_scale.h"
#include "transceiver_state.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/endpoints.h"

namespace zept::pagefill {
namespace {

// Paths as the unit names them; each one goes through unit_path before it is opened.
constexpr const char* kInboxCountFile = "/var/run/inbox_count";
constexpr const char* kTriggerStatsFile = "/var/run/trig_stat";
constexpr const char* kOutboxCountFile = "/var/run/outbox_count";
constexpr const char* kJobStatsFile = "/var/run/job_stats_file";
constexpr const char* kLoadBalancerConfig = "/var/config/lb_conf";
constexpr const char* kInterfaceStatsFile = "/var/config/sms_stats_file";
constexpr const char* kSignalReportFile = "/var/run/sigStrength";
constexpr const char* kLegacyInboxFile = "/var/Inbox/smsinbox.dat";
constexpr const char* kLegacyOutboxFile = "/var/Outbox/smsoutbox_new.dat";

// Unit seconds the transceiver gets to rewrite its files once signalled.
constexpr double kStatisticsRefreshWait = 1;
constexpr double kSignalReportWait = 2;

// Keeps a file that cannot be opened (none) apart from an empty one (an empty string). The stream
// is binary because the callers count bytes.
std::optional<std::string> read_whole(const char* unit_file) {
  std::ifstream file(unit_path(unit_file), std::ios::binary);
  if (!file) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> read_lines(std::istream& file) {
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(file, line)) {
    // Drops one carriage return, so files with CR LF line ends give the same text. Blank lines
    // stay in the list, because callers pick lines by their position.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<std::string> read_lines(const char* unit_file) {
  // A file that cannot be opened gives an empty list, since the first getline fails; job_table
  // tests for that.
  std::ifstream file(unit_path(unit_file));
  return read_lines(file);
}

// The 32-bit big-endian integer number `index` of a file; 0 when the file is
// missing or too short.
int32_t counter_at(const std::optional<std::string>& bytes, size_t index) {
  // The index counts whole 32-bit values, so index 5 starts at byte 20. The value starts at 0,
  // which is what a missing file gives.
  int32_t value = 0;
  if (bytes) read_be32(*bytes, index * 4, value);
  return value;
}

// Records of a legacy message file: a 32-bit length (a following 32-bit
// message id when `with_id`) and that many bytes. A length of 0 or less, or
// a record cut short, ends the count.
int count_legacy_records(const char* unit_file, bool with_id) {
  std::optional<std::string> bytes = read_whole(unit_file);
  if (!bytes) return 0;
  int count = 0;
  size_t position = 0;
  size_t head = with_id ? 8 : 4;
  // The position never passes the end, because a record is stepped over only after it is known to
  // fit; the unsigned subtraction therefore cannot wrap.
  while (bytes->size() - position >= head) {
    int32_t length = 0;
    read_be32(*bytes, position, length);
    // The sign is tested before the cast, so only positive lengths are converted. Without ids, a
    // 12-byte file whose first length is 5 has 8 bytes after the head, so the record counts and
    // the position becomes 9; the 3 bytes left are too few for another head, and the count is 1.
    if (length <= 0 || bytes->size() - position - head < static_cast<size_t>(length)) break;
    position += head + static_cast<size_t>(length);
    ++count;
  }
  return count;
}

// "1" to "8"; none for anything else.
std::optional<int> modem_number(const std::string& argument) {
  std::optional<int> modem = parse_whole_number<int>(argument);
  if (!modem || *modem < 1 || *modem > endpoints::kMaxModems) return std::nullopt;
  return modem;
}

// A lookup that returns non-zero and a key with an empty value both give the fallback, so the
// table cells are not left blank.
std::string config_value_or(const std::string& file, const char* key, const char* fallback) {
  std::string value;
  if (get_config_value(file, key, value) != 0 || value.empty()) return fallback;
  return value;
}

// Leaves the table open: each call needs a table_end on every way out of the caller.
void table_head(std::string& out, const char* heading) {
  out += "<table class=\"statistics\">\n<tr><th colspan=\"2\" class=\"heading\">";
  out += html_escape(heading);
  out += "</th></tr>\n";
}

// Escapes both the label and the value, so callers pass plain text; escaping beforehand would show
// the entities on the page.
void table_row(std::string& out, int row, const char* label, const std::string& value) {
  print_row_start(out, row);
  print_plain_cell(out, html_escape(label));
  print_plain_cell(out, html_escape(value));
  out += "</tr>\n";
}

void table_end(std::string& out) { out += "</table>\n"; }

void modem_table(std::string& out, int modem) {
  // Modems are numbered from 1 on the page but from 0 in the files: modem 1 reads sms_stats_modem0
  // and the first inbox counter.
  const std::string stats_file = "/var/run/sms_stats_modem" + std::to_string(modem - 1);
  std::string signal = config_value_or(stats_file, "sigVal", "0");
  std::optional<int> level = parse_leading_number(signal);
  // The level is parsed before the remark is added. Levels 0 to 7 are marked, so "5" becomes "5
  // (weak signal)", and so does the fallback "0"; text without a leading number stays as it is.
  if (level && *level >= 0 && *level <= 7) signal += " (weak signal)";
  int32_t inbox = counter_at(read_whole(kInboxCountFile), static_cast<size_t>(modem - 1));

  table_row(out, 1, "SIM Status", config_value_or(stats_file, "sim_status", "Disabled - SIM Inactive"));
  table_row(out, 2, "Signal Strength", signal);
  table_row(out, 3, "Messages in Inbox ", std::to_string(inbox));
  table_row(out, 4, "Messages Sent", config_value_or(stats_file, "smsCount", "0"));
  table_row(out, 5, "Rate of Sent Messages", config_value_or(stats_file, "send_rate", "0"));
  table_row(out, 6, "Rate of Received Messages", config_value_or(stats_file, "recv_rate", "0"));
}

void trigger_table(std::string& out, const std::string& configured) {
  std::optional<std::string> received = read_whole(kTriggerStatsFile);
  table_head(out, "Triggers Statistics");
  // The reply is text, of which only the leading number counts; a reply without one shows as 0.
  std::optional<int> count = parse_leading_number(configured);
  table_row(out, 1, "Broadcast Triggers Configured ", std::to_string(count.value_or(0)));
  table_row(out, 2, "Broadcast Triggers Received ", std::to_string(counter_at(received, 0)));
  table_row(out, 3, "Action Triggers Received ", std::to_string(counter_at(received, 1)));
  table_end(out);
}

void job_table(std::string& out) {
  std::optional<std::string> outbox = read_whole(kOutboxCountFile);
  int32_t jobs[6] = {};
  bool distributing = false;
  std::optional<std::string> balancer = read_whole(kLoadBalancerConfig);
  std::vector<std::string> stats = read_lines(kJobStatsFile);
  // Without a load balancer configuration, or with no lines in the job file, all the job figures
  // stay 0. The outbox row does not depend on this.
  if (balancer && !stats.empty()) {
    // A shorter file leaves the remaining entries at 0. Line one lands in jobs[0], which has no
    // row; the rows use lines two to six.
    for (size_t i = 0; i < 6 && i < stats.size(); ++i) jobs[i] = leading_number_or_zero(stats[i]);
    // Only the first line decides, and it must contain both "enable" and "master"; otherwise the
    // distributed count shows as 0. Without a newline, substr takes the whole text.
    std::string first_line = balancer->substr(0, balancer->find('\n'));
    distributing = first_line.find("enable") != std::string::npos && first_line.find("master") != std::string::npos;
  }
  table_head(out, "Job Statistics");
  table_row(out, 1, "Entries in Outbox ", std::to_string(outbox ? leading_number_or_zero(*outbox) : 0));
  table_row(out, 2, "Low Priority Jobs Queued ", std::to_string(jobs[1]));
  table_row(out, 3, "Normal Priority Jobs Queued ", std::to_string(jobs[2]));
  table_row(out, 4, "High Priority Jobs Queued ", std::to_string(jobs[3]));
  table_row(out, 5, "Jobs Distributed ", std::to_string(distributing ? jobs[4] : 0));
  table_row(out, 6, "Jobs Dispatched ", std::to_string(jobs[5]));
  table_end(out);
}

// Signals the transceiver and shows line `index` of its signal report.
void signal_report_line(PageContext& page, size_t index, const char* without_report) {
  std::optional<pid_t> pid = transceiver_pid();
  if (pid) {
    // A zombie cannot answer the signal, so nothing is written, not even from a report that is
    // already there.
    if (mlink_is_zombie(*pid)) return;
    ask_transceiver_for_statistics(*pid);
    // The wait must come between the signal and the opening of the report, or the lines could be
    // from before the refresh. Without a process id there is no wait, and an existing report is
    // shown as it stands.
    scaled_sleep(kSignalReportWait);
  }
  std::ifstream report(unit_path(kSignalReportFile));
  if (!report) {
    // The substitute text appears only when a process id was found; with neither an id nor a
    // report the tag writes nothing.
    if (pid) page.out += without_report;
    return;
  }
  std::vector<std::string> lines = read_lines(report);
  if (index < lines.size()) page.out += html_escape(lines[index]);
}

}  // namespace

void get_sms_stats(const TagTokens& tokens, PageContext& page) {
  std::string& out = page.out;
  out += "<div class=\"pagetitle\">" + html_escape("Statistics & Logs >> SMS Statistics") + "</div>\n";
  table_head(out, "SMS Statistics");
  const std::string& argument = token_at(tokens, 2);
  // An absent modem number means modem 1, while one outside the range gives no modem and leaves
  // just the heading.
  std::optional<int> modem = argument.empty() ? std::optional<int>(1) : modem_number(argument);
  std::optional<pid_t> pid = transceiver_pid();
  if (!modem || !pid) {
    // Closes the table opened above, so that this early return also leaves complete markup.
    table_end(out);
    return;
  }
  if (!mlink_is_zombie(*pid)) ask_transceiver_for_statistics(*pid);
  // The wait gives the transceiver time to rewrite its file before modem_table reads it. It also
  // runs for a zombie, whose last figures are then shown.
  scaled_sleep(kStatisticsRefreshWait);
  modem_table(out, *modem);
  table_end(out);

  std::optional<std::string> configured = page.clients.gui("get-sms total-entries trigger^|^sms^|^");
  // Without this reply both the trigger table and the job table are left out, although the job
  // table does not use it.
  if (!configured) return;
  trigger_table(out, *configured);
  job_table(out);
}

void sms_stats(const TagTokens&, PageContext& page) {
  std::string& out = page.out;
  // The running index fixes what each array element means: the three totals take 0 to 2, the
  // legacy file counts 3 and 4, and the interface counters start at 5. Adding a value in the
  // middle shifts all later ones for the page's scripts.
  int index = 0;
  for (const char* name : {"phone_book", "trigger^|^sms", "trigger^|^ctrl_data"}) {
    std::optional<std::string> reply = page.clients.gui(std::string("get-sms total-entries ") + name + "^|^");
    // A failed query still writes an empty string and uses up its index, which keeps the later
    // elements in place.
    out += "sms_stat[" + std::to_string(index++) + "]= \"" + script_string_escape(reply.value_or("")) + "\";\n";
  }
  auto number = [&](long long value) {
    out += "sms_stat[" + std::to_string(index++) + "]= \"" + std::to_string(value) + "\";\n";
  };
  number(count_legacy_records(kLegacyInboxFile, false));
  number(count_legacy_records(kLegacyOutboxFile, true));
  std::optional<std::string> counters = read_whole(kInterfaceStatsFile);
  if (!counters) return;
  // The sixth counter counts every refused interface request, the fifth
  // those among them that named a broadcast keyword: the page shows the rest.
  long long previous = 0;
  // Takes only whole 4-byte counters, six at most: a 10-byte file gives two elements.
  for (size_t i = 0; i < 6 && (i + 1) * 4 <= counters->size(); ++i) {
    long long value = counter_at(counters, i);
    // With a fifth counter of 3 and a sixth of 10, the last element is 7. The subtraction is done
    // in long long, so two 32-bit values cannot overflow it.
    if (i == 5) value -= previous;
    number(value);
    previous = value;
  }
}

// Shows the first line of the signal report; totSentMsg shows the second line of the same file.
// Each call signals and waits on its own.
void signal_display(const TagTokens&, PageContext& page) { signal_report_line(page, 0, "SIG3"); }

void totSentMsg(const TagTokens&, PageContext& page) { signal_report_line(page, 1, "tot3"); }

}  // namespace zept::pagefill
