#include "event_loop.h"

#include <sys/select.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

#include "datagram.h"
#include "file_write.h"
#include "inbox_handover.h"
#include "wire/gui_frame.h"
#include "wire/job_reference.h"
#include "shell.h"
#include "signals.h"
#include "system_log.h"
#include "temp_files.h"
#include "time_scale.h"
#include "unit_path.h"

namespace zept::msgcore {
namespace {

constexpr size_t kMlinkDatagramLimit = 511;
constexpr size_t kLbDatagramLimit = 64;
// Commands served in one pass (two datagrams each), so the other sockets
// are not starved.
constexpr int kGuiCommandsPerPass = 25;
// The save trace keeps its last lines only.
constexpr size_t kSaveTraceLimit = 4096;

// A line more in the save trace. Replaced whole, never appended through a
// link somebody planted at its name.
void trace_save(const char* text) {
  std::string trace;
  read_regular_file(unit_path(kSaveTraceFile), kSaveTraceLimit, trace, false);
  trace += std::string(text) + "\n";
  if (trace.size() > kSaveTraceLimit) trace.erase(0, trace.find('\n', trace.size() - kSaveTraceLimit) + 1);
  replace_file_whole(kSaveTraceFile, trace);
}

}  // namespace

void EventLoop::handle_save_flag() {
  trace_save("save_flag==1");
  server_.commands.dispatch("save-address-book ^|^");
  trace_save("after strcpy,parse");
  signal_flags().save = 0;
  unlink(unit_path(kSaveFlagFile).c_str());
}

bool EventLoop::run_pass(double timeout_seconds) {
  SignalFlags& flags = signal_flags();
  fd_set readable;
  FD_ZERO(&readable);
  int highest = -1;
  for (int fd : {sockets_.mlink, sockets_.gui, sockets_.lb}) {
    if (fd < 0) continue;
    FD_SET(fd, &readable);
    highest = std::max(highest, fd);
  }
  timeval timeout = scaled_timeval(timeout_seconds);
  int ready = select(highest + 1, &readable, nullptr, nullptr, &timeout);

  if (flags.terminate) return false;
  if (flags.time_sync) {
    flags.time_sync = 0;
    run_shell(shell_quote(unit_path(kTimeClient)) + " &");
  }
  if (flags.save) {
    handle_save_flag();
    return true;
  }
  // Every ended child is reaped; only the transceiver's own end restarts it.
  if (flags.child) {
    flags.child = 0;
    server_.supervisor.reap_children();
  }
  server_.supervisor.restart_check();
  if (ready <= 0) return true;

  log_printf(LOG_DEBUG, "debug Above FDSET readfd:%d", sockets_.mlink);
  if (sockets_.mlink >= 0 && FD_ISSET(sockets_.mlink, &readable)) handle_mlink_datagram();
  if (sockets_.gui >= 0 && FD_ISSET(sockets_.gui, &readable)) handle_gui_commands();
  if (sockets_.lb >= 0 && FD_ISSET(sockets_.lb, &readable)) handle_lb_datagram();
  return !flags.terminate;
}

void EventLoop::start_waiting_on_select() {
  while (run_pass()) {
  }
}

void EventLoop::handle_mlink_datagram() {
  Datagram datagram;
  long got = receive_datagram(sockets_.mlink, kMlinkDatagramLimit, datagram, MSG_DONTWAIT);
  if (got < 0 && errno == EAGAIN) return;
  std::string_view text = got > 0 ? datagram.text() : std::string_view();
  TransceiverReportKind kind = classify_transceiver_report(text);
  if (kind == TransceiverReportKind::next_job) {
    server_.queue.next_job_requested();
    return;
  }
  // Every received message goes to the inbox first, whatever the processor
  // makes of it.
  if (kind == TransceiverReportKind::received_message) hand_to_inbox(server_.inbox_sender_fd, text);
  std::string_view payload = kind == TransceiverReportKind::received_message
                                 ? text
                                 : text.substr(std::min<size_t>(4, text.size()));
  std::optional<BroadcastJob> broadcast = server_.messages->process_from_mlink(kind, payload);
  if (broadcast) server_.queue.send_to_transceiver(broadcast->modem_index, job_reference(broadcast->job_path));
}

void EventLoop::handle_gui_commands() {
  for (int datagrams = 0; datagrams < 2 * kGuiCommandsPerPass; ++datagrams) {
    // A length or a command: its own size, so that a length is not read
    // into room for the longest command.
    ssize_t size = recv(sockets_.gui, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    Datagram datagram;
    if (size < 0 || receive_datagram(sockets_.gui, std::min(static_cast<size_t>(size), kGuiLargestCommand),
                                     datagram, MSG_DONTWAIT) < 0) {
      // Read empty: every command sent in time after its length is read.
      if (errno == EAGAIN || errno == EWOULDBLOCK) pairing_.forget_stale(monotonic_seconds());
      return;
    }
    std::optional<std::string> command = pairing_.take(datagram, monotonic_seconds());
    if (!command) continue;
    std::string reply = server_.commands.dispatch(*command);
    send_reply(sockets_.gui, datagram, encode_gui_reply(reply));
  }
}

void EventLoop::handle_lb_datagram() {
  Datagram datagram;
  long got = receive_datagram(sockets_.lb, kLbDatagramLimit, datagram, MSG_DONTWAIT);
  if (got < 0) {
    if (errno != EAGAIN)
      std::fprintf(stderr, "debug: %s: %d: %s: recvfrom lb: n:%ld, errno:%d, err:[%s]\n",
                   __FILE_NAME__, __LINE__, __func__, got, errno, std::strerror(errno));
    return;
  }
  server_.queue.handle_lb_message(datagram.text());
}

}  // namespace zept::msgcore
