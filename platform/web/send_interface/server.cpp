/*
 * Serves the HTTP and TCP ways in from one thread, around a single ppoll() loop in run(). Bytes
 * read go to the connection's request reader, a complete request goes to SendService, and the
 * answer is queued in the connection's output until the socket takes it. A connection moves from
 * reading through writing and lingering to closed, and its deadline means something else in each
 * phase. Closed connections stay in the list until the end of the round, because the loop holds
 * plain pointers to them. Listeners follow the settings, which are looked at again at intervals
 * and on SIGHUP.
 */
#include "server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <syslog.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "http_answer.h"
#include "send_checks.h"
#include "system_log.h"
#include "time_scale.h"

namespace zept::sendapi {
namespace {

// The handlers do no more than set these; run() acts on them at the top of its loop.
volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t reload_requested = 0;

void on_stop(int) { stop_requested = 1; }
void on_reload(int) { reload_requested = 1; }
// Does nothing, yet must be installed: SIGCHLD is ignored by default and would not wake ppoll().
// With a handler the wait ends with EINTR and the loop reaps the child.
void on_child(int) {}

constexpr size_t kReadChunk = 64 * 1024;
// A client that sends requests without reading the answers is not read on
// while this much waits for it.
constexpr size_t kMostPendingOutput = 1 << 20;

const char* way_name(Way way) { return way == Way::http ? "HTTP" : "TCP"; }

// Returns an invalid descriptor on failure; apply_settings() keeps that in the listener as the
// sign to try again.
UniqueFd listen_on(uint16_t port) {
  UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return fd;
  // Lets a restarted program bind its port while connections of the previous run are still in
  // TIME_WAIT.
  int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(port);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd.get(), 128) != 0)
    return UniqueFd();
  return fd;
}

std::string peer_text(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = "?";
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

// Counted on the monotonic clock, so setting the unit's time neither cuts a connection short nor
// prolongs it.
double deadline_in(double unit_seconds) { return monotonic_seconds() + scaled_seconds(unit_seconds); }

}  // namespace

struct SendApiServer::Listener {
  Way way;
  uint16_t port;
  UniqueFd fd;  // invalid while the port cannot be bound (tried again)
};

// One client and its progress. Both readers exist, but only the one that matches `way` is fed.
// `out` from `sent` onwards is what the client has yet to get; on_writable() resets both once
// everything has gone.
struct SendApiServer::Connection {
  enum class Phase { reading, writing, lingering, closed };

  Connection(UniqueFd socket, Way way_in, std::string peer_in, const RequestLimits& limits)
      : fd(std::move(socket)), way(way_in), peer(std::move(peer_in)), http(limits), line(limits) {}

  UniqueFd fd;
  Way way;
  std::string peer;
  HttpRequestReader http;
  LineRequestReader line;
  std::string out;
  size_t sent = 0;
  Phase phase = Phase::reading;
  bool close_when_written = false;
  // Tells a slow request from a connection resting between requests: on_deadline() answers the
  // first with 408 and closes the second silently.
  bool request_begun = false;  // bytes of a request have come
  // Monotonic time at which on_deadline() steps in; set anew when a request begins, when an answer
  // is done and on entering writing or lingering.
  double deadline = 0;
};

SendApiServer::SendApiServer(SendService& service, PagefillForwarder& forwarder, ServerOptions options)
    : service_(service), forwarder_(forwarder), options_(options) {}

// Defined here because Listener and Connection are complete types only in this file, and
// destroying their unique_ptrs needs that.
SendApiServer::~SendApiServer() = default;

// Applies the settings when forced, when their file's stamp has changed or when an enabled port is
// still unbound. The next check time is set first, as run() also uses it to bound its wait.
void SendApiServer::check_settings(bool force) {
  const double now = monotonic_seconds();
  if (!force && now < next_settings_check_) return;
  next_settings_check_ = now + scaled_seconds(options_.settings_check_seconds);
  std::string stamp = settings_file_stamp();
  const bool unbound = (http_ && !http_->fd) || (tcp_ && !tcp_->fd);
  if (!force && stamp == settings_stamp_ && !unbound) return;
  settings_stamp_ = stamp;
  apply_settings(read_listen_settings());
}

// Brings both listeners in line with the settings. Connections already accepted live in
// connections_ and go on when their listener is closed or replaced.
void SendApiServer::apply_settings(const ListenSettings& settings) {
  struct Wanted {
    Way way;
    bool enabled;
    uint16_t port;
    std::unique_ptr<Listener>& slot;
  };
  Wanted wanted[] = {{Way::http, settings.http_enabled, settings.http_port, http_},
                     {Way::tcp, settings.tcp_enabled, settings.tcp_port, tcp_}};
  for (Wanted& w : wanted) {
    if (!w.enabled) {
      if (w.slot) log_printf(LOG_INFO, "%s send interface switched off (port %u)", way_name(w.way), w.slot->port);
      w.slot.reset();
      continue;
    }
    // A listener bound to the right port is left alone, so a reload does not drop clients waiting
    // in its queue.
    if (w.slot && w.slot->port == w.port && w.slot->fd) continue;
    // Same port but no descriptor: an earlier attempt failed and was logged, so another failure
    // stays quiet. Success is logged either way.
    const bool retry = w.slot && w.slot->port == w.port;
    w.slot = std::make_unique<Listener>(Listener{w.way, w.port, listen_on(w.port)});
    if (w.slot->fd) {
      log_printf(LOG_INFO, "%s send interface listening on port %u", way_name(w.way), w.port);
    } else if (!retry) {
      log_printf(LOG_ERR, "%s send interface cannot listen on port %u: %s (tried again each second)",
                 way_name(w.way), w.port, std::strerror(errno));
    }
  }
}

// Takes clients until accept4() reports none waiting, which works because the listening socket is
// non-blocking. After any error it returns; poll reports the listener again if clients remain.
void SendApiServer::accept_all(Listener& listener) {
  while (true) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    UniqueFd fd(::accept4(listener.fd.get(), reinterpret_cast<sockaddr*>(&address), &length,
                          SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) {
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
        log_printf(LOG_WARNING, "accept on port %u: %s", listener.port, std::strerror(errno));
      return;
    }
    if (connections_.size() >= options_.max_connections) {
      // Told at once rather than left waiting in the queue.
      std::string busy = listener.way == Way::http ? http_response(503, refusal_text(kSystemBusy), false)
                                                   : refusal_text(kSystemBusy) + "\r\n";
      (void)::send(fd.get(), busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      log_printf(LOG_WARNING, "%s send interface: %zu connections open; %s turned away", way_name(listener.way),
                 connections_.size(), peer_text(address).c_str());
      continue;
    }
    auto connection = std::make_unique<Connection>(std::move(fd), listener.way, peer_text(address), options_.limits);
    // Runs from the accept, so a client that connects and sends nothing is timed as well.
    connection->deadline = deadline_in(options_.request_seconds);
    connections_.push_back(std::move(connection));
  }
}

// Only queues the bytes; on_writable() sends them. Without `close_after` the phase stays reading,
// so further requests can follow on the connection.
void SendApiServer::respond(Connection& connection, std::string bytes, bool close_after) {
  connection.out += bytes;
  if (close_after) {
    connection.close_when_written = true;
    connection.phase = Connection::Phase::writing;
    connection.deadline = deadline_in(options_.write_seconds);
  }
}

// Gives up the socket and marks the connection, but does not erase it: callers up the stack and
// the round's pointer list still refer to it.
void SendApiServer::close(Connection& connection) {
  connection.fd.reset();
  connection.phase = Connection::Phase::closed;
}

Answer SendApiServer::answer_http(const HttpRequest& request, const std::string& peer) {
  if (request.method == "GET") return service_.answer(request.target, "", Way::http, peer);
  if (request.method != "POST") return {405, "Method Not Allowed"};
  // A POST without a content type is taken as a form. Parameters after ';', letter case and
  // trailing blanks do not count: "Application/X-WWW-Form-Urlencoded ; charset=utf-8" passes.
  if (std::optional<std::string_view> type = request.header("content-type")) {
    std::string lowered(type->substr(0, type->find(';')));
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!lowered.empty() && lowered.back() == ' ') lowered.pop_back();
    if (lowered != "application/x-www-form-urlencoded") return {415, "Unsupported Media Type"};
  }
  return service_.answer(request.target, request.body, Way::http, peer);
}

void SendApiServer::serve_http(Connection& connection) {
  // One read may hold several requests; they are answered in order until the reader needs more
  // bytes or an answer ends the connection.
  while (connection.phase == Connection::Phase::reading) {
    // The first bytes of a request replace the idle deadline with the request deadline. It is set
    // once per request, so sending slowly, byte by byte, does not extend it.
    if (!connection.request_begun && !connection.http.at_rest()) {
      connection.request_begun = true;
      connection.deadline = deadline_in(options_.request_seconds);
    }
    HttpRequestReader::Step step = connection.http.advance();
    if (step == HttpRequestReader::Step::more) {
      // The client is holding its body back until it gets this interim response; the connection
      // goes on reading.
      if (connection.http.continue_due()) connection.out += kContinueResponse;
      return;
    }
    if (step == HttpRequestReader::Step::error) {
      const int status = connection.http.error_status();
      live_log(Way::http, connection.peer + ": request refused with HTTP status " + std::to_string(status));
      // Closes after the answer, as the reader cannot tell where a next request would start.
      respond(connection, http_response(status, refusal_text(kParseError), false), true);
      return;
    }
    HttpRequest request = connection.http.take();
    Answer answer = answer_http(request, connection.peer);
    respond(connection, http_response(answer.http_status, answer.text, request.keep_alive), !request.keep_alive);
    connection.request_begun = false;
    // Only while still reading: after a last answer, respond() has set the write deadline, which
    // must stand.
    if (connection.phase == Connection::Phase::reading) connection.deadline = deadline_in(options_.idle_seconds);
  }
}

void SendApiServer::serve_line(Connection& connection, bool at_end) {
  if (connection.phase != Connection::Phase::reading) return;
  LineRequestReader::Step step = connection.line.advance(at_end);
  if (step == LineRequestReader::Step::more) {
    // The client ended without a usable line, so there is nothing to answer.
    if (at_end) close(connection);
    return;
  }
  if (step == LineRequestReader::Step::too_long) {
    live_log(Way::tcp, connection.peer + ": request line too long");
    respond(connection, refusal_text(kParseError) + "\r\n", true);
    return;
  }
  // One request a connection, as a master sends them.
  Answer answer = service_.answer(connection.line.take(), "", Way::tcp, connection.peer);
  respond(connection, answer.text + "\r\n", true);
}

// Reads once per call. Poll is level-triggered, so whatever does not fit the buffer is reported
// again in the next round.
void SendApiServer::on_readable(Connection& connection) {
  char buffer[kReadChunk];
  ssize_t got = ::recv(connection.fd.get(), buffer, sizeof buffer, 0);
  if (got < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
    close(connection);
    return;
  }
  // The answer has gone; further input is read only to be thrown away until the client closes or
  // the linger deadline passes.
  if (connection.phase == Connection::Phase::lingering) {
    if (got == 0) close(connection);
    return;
  }
  if (got == 0) {
    // The client sent all it will. A bare line may end here; an HTTP
    // request cut short gets no answer, but answers already due still go.
    if (connection.way == Way::tcp) {
      serve_line(connection, true);
    } else if (connection.out.size() > connection.sent && connection.http.at_rest()) {
      // Adds no bytes, only the move to writing, so the answers still queued are sent before the
      // connection ends.
      respond(connection, "", true);
    } else {
      close(connection);
    }
    return;
  }
  if (connection.way == Way::http) {
    connection.http.add(std::string_view(buffer, static_cast<size_t>(got)));
    serve_http(connection);
  } else {
    connection.line.add(std::string_view(buffer, static_cast<size_t>(got)));
    serve_line(connection, false);
  }
}

// Sends as much as the socket takes. When it would block, `sent` keeps the place and run() asks
// for POLLOUT to carry on from there.
void SendApiServer::on_writable(Connection& connection) {
  while (connection.sent < connection.out.size()) {
    ssize_t done = ::send(connection.fd.get(), connection.out.data() + connection.sent,
                          connection.out.size() - connection.sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (done < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      if (errno == EINTR) continue;
      close(connection);
      return;
    }
    connection.sent += static_cast<size_t>(done);
  }
  connection.out.clear();
  connection.sent = 0;
  // Closes only the sending side. A full close with input still unread can make TCP send a reset,
  // which may destroy the answer before the client has read it.
  if (connection.close_when_written && connection.phase == Connection::Phase::writing) {
    ::shutdown(connection.fd.get(), SHUT_WR);
    connection.phase = Connection::Phase::lingering;
    connection.deadline = deadline_in(options_.linger_seconds);
  }
}

// In writing or lingering the time for the client to finish is over, so the connection is dropped.
// In reading, the 408 answer starts a new deadline through respond(), and the next expiry closes
// it.
void SendApiServer::on_deadline(Connection& connection) {
  if (connection.phase != Connection::Phase::reading) {
    close(connection);
    return;
  }
  // An HTTP connection resting between requests just ends; a client that
  // began a request, or a TCP client that sent no whole line, hears why.
  if (connection.way == Way::http && !connection.request_begun) {
    close(connection);
    return;
  }
  live_log(connection.way, connection.peer + ": " + refusal_text(kReceiveTimeout));
  respond(connection,
          connection.way == Way::http ? http_response(408, refusal_text(kReceiveTimeout), false)
                                      : refusal_text(kReceiveTimeout) + "\r\n",
          true);
}

// Returns 0 after SIGTERM or SIGINT, and 1 when ppoll() fails for a reason other than a signal.
int SendApiServer::run() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = on_stop;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
  action.sa_handler = on_reload;
  sigaction(SIGHUP, &action, nullptr);
  action.sa_handler = on_child;
  // Only ended children matter to reap(); stopped ones need not wake the loop.
  action.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &action, nullptr);
  action.sa_flags = 0;
  action.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &action, nullptr);

  // The signals are let in only while the loop waits, so none is missed
  // between a look at the flags and the wait.
  sigset_t blocked, waiting;
  sigemptyset(&blocked);
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&blocked, number);
  sigprocmask(SIG_BLOCK, &blocked, &waiting);
  // `waiting` is the mask from before the block, less these four signals, so they get through
  // during ppoll() even if the program was started with them blocked.
  for (int number : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigdelset(&waiting, number);

  // Forced, so that the listeners are made before the first wait.
  check_settings(true);
  std::vector<pollfd> polled;
  std::vector<Connection*> polled_connections;
  while (!stop_requested) {
    forwarder_.reap();
    // No SIGHUP can slip in between reading and clearing the flag, since it is blocked outside
    // ppoll().
    const bool reload = reload_requested;
    reload_requested = 0;
    check_settings(reload);

    polled.clear();
    polled_connections.clear();
    // These pointers hold for the whole round, because listeners are replaced only in
    // check_settings() above.
    Listener* listeners[] = {http_.get(), tcp_.get()};
    size_t listener_count = 0;
    for (Listener* listener : listeners) {
      if (!listener || !listener->fd) continue;
      polled.push_back({listener->fd.get(), POLLIN, 0});
      // Keeps both lists in step, so that polled[i] and polled_connections[i] belong together;
      // listeners take the first listener_count places.
      polled_connections.push_back(nullptr);
      ++listener_count;
    }
    double next_deadline = next_settings_check_;
    for (auto& connection : connections_) {
      // May stay 0, for example in writing with nothing left to send; poll still reports errors
      // and hang-ups then.
      short events = 0;
      if (connection->phase == Connection::Phase::lingering ||
          (connection->phase == Connection::Phase::reading && connection->out.size() < kMostPendingOutput))
        events |= POLLIN;
      if (connection->sent < connection->out.size()) events |= POLLOUT;
      polled.push_back({connection->fd.get(), events, 0});
      polled_connections.push_back(connection.get());
      next_deadline = std::min(next_deadline, connection->deadline);
    }
    // Never negative: a deadline already past gives a zero wait. 2.25 seconds becomes 2 s and
    // 250,000,000 ns.
    const double wait = std::max(0.0, next_deadline - monotonic_seconds());
    timespec timeout{static_cast<time_t>(wait), static_cast<long>((wait - std::floor(wait)) * 1e9)};
    int ready = ::ppoll(polled.data(), polled.size(), &timeout, &waiting);
    // EINTR is not an error here. `ready` is then -1, the loop over the results is skipped, and
    // deadlines and flags are still looked after.
    if (ready < 0 && errno != EINTR) {
      log_printf(LOG_ERR, "poll: %s", std::strerror(errno));
      return 1;
    }

    for (size_t i = 0; ready > 0 && i < polled.size(); ++i) {
      if (polled[i].revents == 0) continue;
      if (i < listener_count) {
        for (Listener* listener : listeners) {
          if (listener && listener->fd.get() == polled[i].fd) accept_all(*listener);
        }
        continue;
      }
      Connection& connection = *polled_connections[i];
      // Writing comes first to make room. Reading may then queue answers, which the second attempt
      // below sends without waiting for another round.
      if (polled[i].revents & POLLOUT) on_writable(connection);
      if (connection.phase != Connection::Phase::closed && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
        on_readable(connection);
      if (connection.phase != Connection::Phase::closed && connection.sent < connection.out.size())
        on_writable(connection);
    }

    // Taken anew after the requests are served, since that may have used up time. A timeout answer
    // is sent at once rather than in the next round.
    const double now = monotonic_seconds();
    for (auto& connection : connections_) {
      if (connection->phase != Connection::Phase::closed && now >= connection->deadline) {
        on_deadline(*connection);
        if (connection->phase != Connection::Phase::closed) on_writable(*connection);
      }
    }
    // The one place where connections leave the list; nothing refers to them any more, as the
    // pointer list is rebuilt each round.
    std::erase_if(connections_, [](const auto& c) { return c->phase == Connection::Phase::closed; });
  }
  log_printf(LOG_INFO, "send interface ending");
  return 0;
}

}  // namespace zept::sendapi
