/*
 * Serves the control protocol on a non-blocking UNIX socket from inside the caller's poll loop.
 * Bytes read by handle collect in a client's input, serve_lines runs each complete line and
 * appends the reply to the output, and that is sent when the socket is writable. A client with an
 * open wait gets no further commands run until check_waiters settles it, which keeps replies in
 * command order. The client list must not change between add_poll and handle, as descriptors are
 * matched by position.
 */
#include "control_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "control.h"

namespace modemsim {

ControlServer::~ControlServer() {
  if (!path_.empty()) unlink(path_.c_str());
}

bool ControlServer::open(const std::string& path, std::string* error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path of exactly this size is refused too, since the closing NUL needs a place.
  if (path.size() >= sizeof address.sun_path) {
    *error = "control socket path too long: " + path;
    return false;
  }
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listener_.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!listener_) {
    *error = std::string("socket: ") + strerror(errno);
    return false;
  }
  // bind fails when the name already exists, for instance as a socket left by an earlier run.
  unlink(path.c_str());
  if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_.get(), 16) != 0) {
    *error = "bind " + path + ": " + strerror(errno);
    return false;
  }
  // Set only after success, so the destructor does not unlink after a failed open.
  path_ = path;
  return true;
}

void ControlServer::add_poll(std::vector<pollfd>& fds) const {
  fds.push_back(pollfd{listener_.get(), POLLIN, 0});
  for (const Client& c : clients_) {
    // A waiting client's input is left unread; poll still reports a hangup with no events asked
    // for.
    short events = c.waiting ? 0 : POLLIN;
    if (!c.output.empty()) events |= POLLOUT;
    fds.push_back(pollfd{c.fd.get(), events, 0});
  }
}

void ControlServer::serve_lines(Client& client, Modem& modem, double now) {
  while (!client.waiting) {
    size_t end = client.input.find('\n');
    if (end == std::string::npos) {
      if (client.input.size() > 65536) {
        client.output += "ERROR line too long\n";
        client.input.clear();
        client.closing = true;
      }
      return;
    }
    std::string line = client.input.substr(0, end);
    client.input.erase(0, end + 1);
    if (logger_) logger_(line);
    ControlReply reply = run_control_command(modem, line);
    client.output += reply.text;
    if (reply.wait) {
      client.waiting = true;
      client.wait_count = reply.wait_count;
      client.wait_until = now + reply.wait_seconds;
      // Answers at once if the wait is already met. This may re-enter serve_lines for the same
      // client.
      check_waiters(modem, now);
    }
  }
}

void ControlServer::handle(const std::vector<pollfd>& fds, size_t first, Modem& modem, double now) {
  size_t known = clients_.size();
  for (size_t i = 0; i < known; ++i) {
    const pollfd& p = fds[first + 1 + i];
    Client& client = clients_[i];
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[4096];
      ssize_t n = read(client.fd.get(), buffer, sizeof buffer);
      if (n > 0) {
        client.input.append(buffer, static_cast<size_t>(n));
        serve_lines(client, modem, now);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        client.closing = true;
        // Unsent output would keep the client from being removed below.
        client.output.clear();
      }
    }
    if (!client.output.empty() && (p.revents & POLLOUT)) {
      ssize_t n = send(client.fd.get(), client.output.data(), client.output.size(), MSG_NOSIGNAL);
      if (n > 0)
        client.output.erase(0, static_cast<size_t>(n));
      else if (n < 0 && errno != EAGAIN && errno != EINTR)
        client.closing = true, client.output.clear();
    }
  }
  std::erase_if(clients_, [](const Client& c) { return c.closing && c.output.empty(); });
  // New clients come last because they have no entry in fds yet.
  if (fds[first].revents & POLLIN) {
    while (true) {
      int fd = accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      Client client;
      client.fd.reset(fd);
      clients_.push_back(std::move(client));
    }
  }
}

void ControlServer::check_waiters(Modem& modem, double now) {
  for (Client& client : clients_) {
    if (!client.waiting) continue;
    // The total counts, not just new messages: with 3 submitted, a wait for 2 ends at once.
    size_t have = modem.submitted().size();
    if (have >= client.wait_count) {
      client.output += "OK " + std::to_string(have) + "\n";
    } else if (now >= client.wait_until) {
      client.output += "ERROR timeout: " + std::to_string(have) + " submitted\n";
    } else {
      continue;
    }
    // Must be cleared first, or serve_lines would not run the lines queued behind the wait.
    client.waiting = false;
    serve_lines(client, modem, now);
  }
}

std::optional<double> ControlServer::next_deadline() const {
  std::optional<double> next;
  for (const Client& c : clients_)
    if (c.waiting && (!next || c.wait_until < *next)) next = c.wait_until;
  return next;
}

}  // namespace modemsim
