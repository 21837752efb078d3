/*
 * Turns a date text and a time text into the argument of the date command and sets the clock with
 * it. remember() has to supply the texts before set_clock(), which checks them through
 * date_argument() and raises clock_set_ only when the command succeeded. From then on remember()
 * ignores new stamps. set_clock() does not look at clock_set_ itself, so its caller asks
 * clock_set() first.
 */
#include "clock_setting.h"

#include <sys/time.h>

#include <cstdio>
#include <vector>

#include "shell.h"
#include "system_log.h"
#include "time_scale.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

// One more than the eight characters of "hh:mm:ss": from "12:30:456" the piece "456" survives and
// is refused, not shortened to a wrong "45".
constexpr size_t kStampPieceLength = 9;

// Empty pieces are kept, so "24//05" gives three pieces and an empty text gives one. The views
// point into the caller's text.
std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

std::optional<std::string> date_argument(std::string_view date, std::string_view time) {
  std::vector<std::string_view> day = split_at(date, '/');
  std::vector<std::string_view> clock = split_at(time, ':');
  if (day.size() != 3 || clock.size() != 3) return std::nullopt;
  for (std::string_view piece : {day[0], day[1], day[2], clock[0], clock[1], clock[2]})
    if (!all_digits(piece) || piece.size() > 2) return std::nullopt;
  int year = 0;
  for (char c : day[0]) year = year * 10 + (c - '0');
  char text[32];
  // "24/05/06" and "12:30:45" give "050612302024.45". The pieces are views without a closing NUL,
  // so each is printed with its length.
  std::snprintf(text, sizeof text, "%.*s%.*s%.*s%.*s%d.%.*s", static_cast<int>(day[1].size()),
                day[1].data(), static_cast<int>(day[2].size()), day[2].data(),
                static_cast<int>(clock[0].size()), clock[0].data(),
                static_cast<int>(clock[1].size()), clock[1].data(), year + 2000,
                static_cast<int>(clock[2].size()), clock[2].data());
  return std::string(text);
}

void ClockSetting::remember(std::string_view date, std::string_view time) {
  if (clock_set_) return;
  date_ = std::string(date.substr(0, kStampPieceLength));
  time_ = std::string(time.substr(0, kStampPieceLength));
}

bool ClockSetting::set_clock() {
  std::optional<std::string> argument = date_argument(date_, time_);
  if (!argument) {
    log_printf(LOG_WARNING, "loop-back message: time stamp [%s %s] is not usable; clock not set",
               date_.c_str(), time_.c_str());
    return false;
  }
  std::fprintf(stderr, "date %s\n", argument->c_str());
  if (run_program({unit_path(kDateCommand), *argument}) != 0) {
    log_printf(LOG_WARNING, "date %s failed; clock not set", argument->c_str());
    return false;
  }
  clock_set_ = true;
  scaled_setitimer(ITIMER_REAL, 0, 0);
  log_printf(LOG_INFO, "clock set from the network time stamp: %s", argument->c_str());
  return true;
}

}  // namespace zept::msgcore
