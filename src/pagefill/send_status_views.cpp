/*
 * Turns the binary message status records into text lines, keeps them in a file for each view and
 * shows that file. show_send_status_view drives the work: build_send_status_view walks the records
 * and picks those of the view, and status_line words each one. The history leaves out failures,
 * may start late in a large file, and adds slave details looked up through SlaveIdFile. The
 * failure view reads from the first record and needs no slave ids.
 */
#include "send_status_views.h"

#include <syslog.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cli_common_api.h"
#include "file_write.h"
#include "page_output.h"
#include "parsing.h"
#include "system_log.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::pagefill {
namespace {

constexpr const char* kApiSettingsFile = "/var/config/api.conf";

// Only these two codes get slave details in the history: the first adds the slave number and its
// message ids, the second just the list of ids by slave.
constexpr int kSingleSlaveCode = 6;
constexpr int kSeveralSlavesCode = 8;

std::string dotted(uint32_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xff, (address >> 8) & 0xff,
                address & 0xff);
  return text;
}

// The slave id file, opened on first need.
class SlaveIdFile {
 public:
  // " 10.0.0.2[12,13] 10.0.0.3[14]" for the record's entries; none when the
  // file is missing or does not hold them all.
  std::optional<std::string> list(const ApiStatusRecord& record) {
    if (record.slave_entry_count <= 0 || !open()) return std::nullopt;
    // Entries before first_present are no longer in the file. Without this check the subtraction
    // below would go under zero and give a wrong offset. With first_present 100, entry 103 lies
    // three entries after the header.
    if (record.first_slave_entry < header_->first_present) return std::nullopt;
    size_t count = static_cast<size_t>(record.slave_entry_count);
    std::string bytes(count * kApiSlaveIdEntrySize, '\0');
    // An earlier read past the end leaves the stream in a failed state, in which the seek would
    // fail too; clearing it keeps one bad record from spoiling the lookups of later ones.
    file_.clear();
    file_.seekg(static_cast<std::streamoff>(kApiSlaveIdHeaderSize + static_cast<uint64_t>(record.first_slave_entry -
                                                                                          header_->first_present) *
                                                                         kApiSlaveIdEntrySize));
    if (!file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    std::string text;
    std::optional<uint32_t> address;
    // A bracket stays open while the address repeats and is closed when it changes, so only
    // neighbouring entries are grouped. The unset address marks the first entry, and the count
    // above 0 ensures that a bracket is open for the final "]".
    for (size_t i = 0; i < count; ++i) {
      auto entry = decode_api_slave_id_entry(std::string_view(bytes).substr(i * kApiSlaveIdEntrySize));
      if (!entry) return std::nullopt;
      if (!address) {
        text += " " + dotted(entry->slave_address) + "[";
      } else if (*address != entry->slave_address) {
        text += "] " + dotted(entry->slave_address) + "[";
      } else {
        text += ",";
      }
      address = entry->slave_address;
      text += std::to_string(static_cast<int32_t>(entry->slave_message_id));
    }
    return text + "]";
  }

 private:
  bool open() {
    if (!tried_) {
      // Set before the attempt, so a missing or short file is tried once per view and not again
      // for each record.
      tried_ = true;
      file_.open(unit_path(kApiSlaveIdFile), std::ios::binary);
      std::string bytes(kApiSlaveIdHeaderSize, '\0');
      if (file_ && file_.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        header_ = decode_api_slave_id_header(bytes);
    }
    return header_.has_value();
  }

  bool tried_ = false;
  std::ifstream file_;
  std::optional<ApiSlaveIdHeader> header_;
};

std::string status_line(SendStatusView view, const ApiStatusRecord& record, SlaveIdFile& slave_ids) {
  const std::string time = status_time_text(record);
  const std::string text = send_status_text(record.code);
  char head[160];
  std::snprintf(head, sizeof head, "[%s] : [MSG ID] : %5d [STATUS] : ", time.c_str(),
                static_cast<int32_t>(record.message_id));
  std::string line = head + text;
  if (view == SendStatusView::history && record.code == kSingleSlaveCode) {
    line += std::to_string(record.slave_number);
    if (record.slave_entry_count == 0) {
      line += " [" + dotted(record.slave_address) + "(" +
              std::to_string(static_cast<int32_t>(record.slave_message_id)) + ")]";
    } else if (std::optional<std::string> list = slave_ids.list(record)) {
      line += *list;
    }
  } else if (view == SendStatusView::history && record.code == kSeveralSlavesCode) {
    if (std::optional<std::string> list = slave_ids.list(record)) line += *list;
  }
  return line + "\n";
}

// The record the history starts at: in a large file, 50 before the newest
// completed message, so that the page stays short.
uint64_t history_start(std::ifstream& status) {
  if (file_size(kApiStatusFile) < kLargeStatusFileSize) return 0;
  std::string value;
  if (cli_get_key_value(kApiSettingsFile, "last-done", value) != 1) return 0;
  std::optional<long long> last_done = parse_whole_number<long long>(value);
  std::string first(kApiStatusRecordSize, '\0');
  if (!last_done || !status.read(first.data(), static_cast<std::streamsize>(first.size()))) return 0;
  std::optional<ApiStatusRecord> record = decode_api_status_record(first);
  if (!record) return 0;
  long long distance = *last_done - static_cast<long long>(record->message_id);
  // A "last-done" below the first id (a trimmed file) shows the whole file.
  if (distance < kRecordsBeforeLastDone) return 0;
  return static_cast<uint64_t>(distance - kRecordsBeforeLastDone);
}

}  // namespace

std::string send_status_text(int code) { return api_status_text(code); }

bool is_send_failure(int code) { return is_api_status_failure(code); }

std::string status_time_text(const ApiStatusRecord& record) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A garbled record names no weekday or month; it must not read past the tables.
  const char* day = record.day_of_week >= 0 && record.day_of_week < 7 ? kDays[record.day_of_week] : "???";
  const char* month = record.month >= 0 && record.month < 12 ? kMonths[record.month] : "???";
  char text[96];
  // The year is widened before 1900 is added, so a garbled value cannot overflow. The day is
  // padded with blanks and the time with zeros.
  std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %lld", day, month, record.day_of_month,
                record.hours, record.minutes, record.seconds,
                static_cast<long long>(record.years_since_1900) + 1900);
  return text;
}

// No status file gives none, while a file too short for its header gives an empty text; the caller
// rewrites the view's file only in the second case.
std::optional<std::string> build_send_status_view(SendStatusView view) {
  std::ifstream status(unit_path(kApiStatusFile), std::ios::binary);
  if (!status) return std::nullopt;
  std::string lines;
  char header[kApiStatusHeaderSize];
  if (!status.read(header, sizeof header)) return lines;
  uint64_t start = view == SendStatusView::history ? history_start(status) : 0;
  // history_start may have moved the stream or run into its end, so the state is cleared and the
  // position set from the beginning of the file.
  status.clear();
  status.seekg(static_cast<std::streamoff>(kApiStatusHeaderSize + start * kApiStatusRecordSize));
  SlaveIdFile slave_ids;
  std::string bytes(kApiStatusRecordSize, '\0');
  // An incomplete record at the end fails the read and ends the loop, so it is not shown.
  while (status.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    std::optional<ApiStatusRecord> record = decode_api_status_record(bytes);
    if (!record) break;
    // Keeps failures for the failure view and everything else for the history, so no record
    // appears in both.
    if (is_send_failure(record->code) != (view == SendStatusView::failures)) continue;
    lines += status_line(view, *record, slave_ids);
  }
  return lines;
}

void show_send_status_view(std::string& out, SendStatusView view) {
  const char* file = view == SendStatusView::history ? kSendHistoryFile : kSendFailureFile;
  std::optional<std::string> lines = build_send_status_view(view);
  // When the file cannot be replaced it may still hold an older view, so the new lines are shown
  // straight from memory, escaped here because print_file_escaped is passed by.
  if (lines && !replace_file_whole(file, *lines)) {
    log_printf(LOG_WARNING, "cannot write %s: %s", file, std::strerror(errno));
    out += "<PRE>\n" + html_escape(*lines) + "</PRE>\n";
    return;
  }
  print_file_escaped(out, file);
}

}  // namespace zept::pagefill
