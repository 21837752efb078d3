// Waits for the modem either for a fixed time or, with the session's pacing flag set, until input
// shows up on the line. The flag is looked up at each call, so read_pacing_setting has to run
// first for the setting to take effect.
#define MLINK_UNIT "utilities"
#include "pacing.h"

#include <errno.h>
#include <unistd.h>

#include "diagnostics.h"
#include "modem_line.h"
#include "modem_session.h"
#include "parsing.h"
#include "time_scale.h"

namespace zept::mlink {

namespace {

constexpr size_t kAnswerLimit = 2047;

bool answer_paced() { return session().pacing.answer_paced; }

}  // namespace

void read_pacing_setting() {
  std::string value;
  bool on = get_config_value(modem_settings_file(), kFastPacingKey, value) == 0 && value.starts_with("enable");
  session().pacing.answer_paced = on;
  if (on) DIAG("answer pacing: each wait ends when the answer has come");
}

void pause_for_answer(int fd, double seconds) {
  if (answer_paced())
    wait_for_line(fd, seconds);
  else
    pause_unit(seconds);
}

long read_paced_answer(int fd, double seconds, AnswerComplete complete, std::string& out) {
  out.clear();
  if (!answer_paced()) {
    pause_unit(seconds);
    out.resize(kAnswerLimit);
    ssize_t got;
    do {
      got = ::read(fd, out.data(), out.size());
    } while (got < 0 && errno == EINTR);
    // A failed read leaves the output empty while -1 is still returned.
    out.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return got;
  }
  double start = monotonic_seconds();
  for (;;) {
    char piece[kAnswerLimit];
    // Reading comes before waiting, so bytes already on the line cost no time. With 3 s allowed
    // and 2 s gone, the next wait lasts 1 s at most.
    ssize_t got = ::read(fd, piece, kAnswerLimit - out.size());
    if (got < 0 && errno != EINTR && errno != EAGAIN) return -1;
    if (got > 0) out.append(piece, static_cast<size_t>(got));
    if (complete(out) || out.size() >= kAnswerLimit) break;
    double left = seconds - unit_seconds_since(start);
    if (left <= 0 || wait_for_line(fd, left) == 0) break;
  }
  return static_cast<long>(out.size());
}

bool pause_for_unsolicited(int fd, double seconds) {
  if (answer_paced() && wait_for_line(fd, 0) == 0) return false;
  pause_unit(seconds);
  return true;
}

}  // namespace zept::mlink
