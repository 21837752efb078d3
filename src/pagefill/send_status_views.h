// The send interface's history and failure views: every message status
// record of /var/config/api_stat.st as one line, rebuilt into a file of its
// own on each view and shown from there.
#pragma once

#include <optional>
#include <string>

#include "wire/api_status_record.h"

namespace zept::pagefill {

enum class SendStatusView { history, failures };

inline constexpr const char* kSendHistoryFile = "/var/run/http-sent-logs";
inline constexpr const char* kSendFailureFile = "/var/run/http-send-failure-log";

// The status file's size from which the history starts near the newest
// completed message rather than at the first record.
inline constexpr long kLargeStatusFileSize = 512000;
// How many records before the newest completed one a large history shows.
inline constexpr long long kRecordsBeforeLastDone = 50;

// The text of a status code; failures are 4 and 601 to 615.
std::string send_status_text(int code);
bool is_send_failure(int code);

// The record's time in the C library's fixed form ("Tue Dec  1 05:52:01 2026").
std::string status_time_text(const ApiStatusRecord& record);

// The view's lines; none when there is no status file.
std::optional<std::string> build_send_status_view(SendStatusView view);

// Rebuilds the view's file and writes it inside PRE. Without a status file
// the file keeps, and shows, what the last view left.
void show_send_status_view(std::string& out, SendStatusView view);

}  // namespace zept::pagefill
