// Sends commands to a modem line and collects the answers within time limits that hold across
// signals. The waits take unit seconds, which scaled_seconds turns into host time, and call
// serve_stats_request when a signal interrupts them. command_until_ok writes a command and leaves
// the answer to wait_for_response, which gathers pieces from read_from_modem until judge_answer
// reaches a verdict. issue_command_to_modem is looser: a pause, one read_now and a search for
// "OK", under the busy flag of the shared session. Both ways pass what they receive to
// check_response_for_events.
#define MLINK_UNIT "utilities"
#include <errno.h>
#include <sys/select.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "at_parsers.h"
#include "diagnostics.h"
#include "message_log.h"
#include "modem_line.h"
#include "modem_session.h"
#include "modem_status.h"
#include "reception.h"
#include "system_log.h"
#include "time_scale.h"

namespace zept::mlink {

void live_send(std::string_view text) { log_live_line("SEND", text); }
void live_recv(std::string_view text) { log_live_line("RECV", text); }

double unit_seconds_since(double stamp) {
  return (monotonic_seconds() - stamp) / time_scale();
}

// The end is fixed once, so an interrupted sleep goes on only for what is left: at a time scale of
// 1, a 5-second pause interrupted after 2 seconds sleeps 3 more. Time spent serving a request
// counts too.
void pause_unit(double seconds) {
  double end = monotonic_seconds() + scaled_seconds(seconds);
  for (;;) {
    double left = end - monotonic_seconds();
    if (left <= 0) break;
    timespec ts;
    ts.tv_sec = static_cast<time_t>(left);
    ts.tv_nsec = static_cast<long>((left - static_cast<double>(ts.tv_sec)) * 1e9);
    if (::nanosleep(&ts, nullptr) == 0) break;
    if (errno != EINTR) break;
    serve_stats_request();
  }
  serve_stats_request();
}

// One select for readability, in host seconds; -1 on error (EINTR included).
static int select_readable(int fd, double host_seconds) {
  if (fd < 0) return -1;
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  // A deadline already passed gives a negative time, which select would refuse; zero makes it a
  // plain poll.
  if (host_seconds < 0) host_seconds = 0;
  timeval tv;
  tv.tv_sec = static_cast<time_t>(host_seconds);
  tv.tv_usec = static_cast<suseconds_t>((host_seconds - static_cast<double>(tv.tv_sec)) * 1e6);
  return ::select(fd + 1, &set, nullptr, nullptr, &tv);
}

// Gives 1 when fd is readable and 0 on timeout or failure, so a caller cannot tell those two
// apart. A signal does not start the time afresh.
int wait_for_line(int fd, double seconds) {
  double end = monotonic_seconds() + scaled_seconds(seconds);
  for (;;) {
    int ready = select_readable(fd, end - monotonic_seconds());
    if (ready > 0) return 1;
    if (ready == 0) return 0;
    if (errno != EINTR) return 0;
    serve_stats_request();
    if (monotonic_seconds() >= end) return 0;
  }
}

// Makes a read without waiting for readability first and returns at most size - 1 bytes. An empty
// string stands for an error, the end of input and unusable arguments alike.
std::string read_now(int fd, size_t size) {
  if (fd < 0 || size < 2) return {};
  std::string buffer(size - 1, '\0');
  ssize_t got;
  do {
    got = ::read(fd, buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return {};
  buffer.resize(static_cast<size_t>(got));
  return buffer;
}

long read_from_modem(int fd, std::string& out, size_t size, double timeout_seconds) {
  out.clear();
  if (size <= 1 || fd < 0) return -1;
  int interrupted = 0;
  double end = monotonic_seconds() + scaled_seconds(timeout_seconds);
  for (;;) {
    int ready = select_readable(fd, end - monotonic_seconds());
    if (ready > 0) break;
    DIAG("select() - errno - %d", ready == 0 ? 0 : errno);
    // Three signals are ridden out, each with a pause; a fourth ends the wait with -1. The pauses
    // use up the same deadline, so once it has passed the next select only polls.
    if (ready < 0 && errno == EINTR && interrupted < 3) {
      ++interrupted;
      serve_stats_request();
      pause_unit(3);
      continue;
    }
    return -1;
  }
  // Readable means only that the first bytes are there. The pause lets more of the answer come in
  // before it is read.
  pause_unit(1);
  std::string buffer(size - 1, '\0');
  ssize_t got;
  do {
    got = ::read(fd, buffer.data(), buffer.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  if (got == 0) {
    log_printf(LOG_DEBUG, "debug: %s: %s: read(0) - c:%d, errno:%d\n", MLINK_UNIT, __func__, 0, errno);
    return 0;
  }
  buffer.resize(static_cast<size_t>(got));
  out = std::move(buffer);
  return got;
}

// Returns the length of an accepted answer, which is above 0, -1 when the answer is judged failed
// or takes too long, and -2 when read_from_modem fails, its own timeout included. What was
// collected stays in out in each case.
long wait_for_response(int fd, std::string& out, size_t size, std::string_view marker,
                       double timeout_seconds) {
  double start = monotonic_seconds();
  out.clear();
  double remaining = timeout_seconds;
  AnswerState verdict = AnswerState::incomplete;
  bool read_error = false;
  for (;;) {
    if (size < out.size() + 2) {
      verdict = AnswerState::failed;
      break;
    }
    std::string piece;
    // With size 2047 and nothing collected, this read takes at most 2045 bytes, the length at
    // which judge_answer gives up on an answer without a final OK.
    long got = read_from_modem(fd, piece, size - out.size() - 1, remaining);
    if (got < 0) {
      DIAG("Error reading tty");
      read_error = true;
      break;
    }
    if (got == 0) DIAG("Timed out waiting for select");
    out += piece;
    verdict = judge_answer(out, marker, size);
    if (verdict != AnswerState::incomplete) break;
    double elapsed = unit_seconds_since(start);
    if (elapsed > timeout_seconds) {
      DIAG("Timed out waiting for response");
      verdict = AnswerState::failed;
      break;
    }
    // The pieces share one limit in unit seconds: after 12 of 30 seconds the next read may wait
    // 18.
    remaining = timeout_seconds - elapsed;
  }
  if (!out.empty()) {
    live_recv(out);
    check_response_for_events(out);
    if (out.size() + 1 >= size)
      DIAG("Response buffer full. May have lost data. Response:[%s]", out.c_str());
  }
  if (read_error) return -2;
  if (verdict == AnswerState::ok) return static_cast<long>(out.size());
  DIAG("No valid response received");
  return -1;
}

void issue_command_to_modem(std::string_view command) {
  ModemSession& t = session();
  bool owner = false;
  // Only the call that finds the flag clear sets it, clears it and runs a due sweep. A call made
  // while it is set leaves both to the outer one.
  if (!t.at.busy) {
    t.at.busy = true;
    owner = true;
  }
  std::string text(command);
  for (int tries = 0; tries < 3; ++tries) {
    if (write_command(t.ttyfd, command) != 0) continue;
    DEBUG_LINE("Sent cmd:[%s]", text.c_str());
    live_send(command);
    pause_unit(1);
    std::string answer = read_now(t.ttyfd);
    // An empty read, like a failed write or an answer without "OK", uses up one of the three
    // tries. The caller is not told how it ended.
    if (answer.empty()) continue;
    live_recv(answer);
    check_response_for_events(answer);
    if (answer.find("OK") != std::string::npos) {
      DEBUG_LINE("modem response:[%s], tty:[%s]", answer.c_str(), t.tty_name.c_str());
      break;
    }
  }
  if (owner) {
    t.at.busy = false;
    if (t.reception.sweep_due) {
      process_rec_unread();
      t.reception.sweep_due = false;
    }
  }
}

// The loop shared by the two OK-waiting primitives.
static int command_until_ok(int fd, std::string_view command, std::string& out, size_t size,
                            const char* write_error) {
  std::string text(command);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int failed_writes = 0;
    while (write_command(fd, command) != 0) {
      // Three failed writes are tried again after a pause; the fourth gives up the whole command,
      // not just this attempt. The count starts anew with each attempt.
      if (++failed_writes > 3) {
        DIAG("%s:[%s].", write_error, text.c_str());
        return -1;
      }
      DIAG("%s:[%s]. Will try again", write_error, text.c_str());
      pause_unit(5);
    }
    live_send(command);
    out.clear();
    long got = wait_for_response(fd, out, size, "", 30);
    if (got > 0) {
      DIAG("Response:[%s].", out.c_str());
      if (out.find("OK") != std::string::npos) return 0;
    } else {
      DIAG("Response timed out.");
    }
  }
  DIAG("Error sending commad to modem:[%s].", text.c_str());
  return -1;
}

int issue_command_and_wait_for_OK(int fd, std::string_view command) {
  DIAG("Command:[%s].", std::string(command).c_str());
  std::string answer;
  return command_until_ok(fd, command, answer, 2047, "Error writing commad to modem");
}

// out holds the answer to the last attempt that was written, so after -1 it may hold an error
// answer or be empty.
int issue_command_and_return_OK_response(int fd, std::string_view command, std::string& out,
                                         size_t size) {
  return command_until_ok(fd, command, out, size, "Error writing command to modem");
}

}  // namespace zept::mlink
