// A scripted server for the push tests, over loopback. It takes one
// connection at a time, reads one HTTP request (header and a body of
// Content-Length bytes) or one TCP frame (header and Data-Length bytes),
// appends it to the record file as "=== <bytes>\n<request>\n", then answers
// as told:
//   push_test_server --port P --record FILE [--tcp] [--answer TEXT]
//                    [--pieces N] [--piece-ms MS] [--delay-ms MS]
//                    [--silent] [--close] [--big BYTES] [--ready FILE]
// --answer      the answer (default "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
//               or "OK" with --tcp); "\r" and "\n" in TEXT are taken as escapes
// --pieces      sends the answer in N pieces, --piece-ms apart
// --delay-ms    waits before answering
// --silent      never answers (holds the connection until the client goes)
// --close       closes without reading the request whole or answering
// --big         sends BYTES of "x" after the answer (or alone, with no answer)
// --ready       a file written once the port listens
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      out += text[i + 1] == 'r' ? '\r' : '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void send_all(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

// Reads until the header's empty line, then the announced body.
std::string read_request(int fd, bool tcp) {
  std::string data;
  char buffer[4096];
  size_t header_end = std::string::npos;
  size_t wanted = 0;
  while (true) {
    if (header_end == std::string::npos) {
      header_end = data.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        std::string header = data.substr(0, header_end);
        const char* key = tcp ? "Data-Length: " : "Content-Length: ";
        size_t at = header.find(key);
        if (at == std::string::npos) at = header.find(tcp ? "data-length: " : "content-length: ");
        if (at != std::string::npos) wanted = std::strtoul(header.c_str() + at + std::strlen(key), nullptr, 10);
        header_end += 4;
      }
    }
    if (header_end != std::string::npos && data.size() >= header_end + wanted) return data;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return data;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return data;
    data.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string record, answer, ready;
  bool tcp = false, silent = false, close_early = false, answer_given = false;
  int pieces = 1, piece_ms = 0, delay_ms = 0;
  long big = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
    if (arg == "--port") port = std::atoi(value().c_str());
    else if (arg == "--record") record = value();
    else if (arg == "--tcp") tcp = true;
    else if (arg == "--answer") { answer = unescape(value()); answer_given = true; }
    else if (arg == "--pieces") pieces = std::atoi(value().c_str());
    else if (arg == "--piece-ms") piece_ms = std::atoi(value().c_str());
    else if (arg == "--delay-ms") delay_ms = std::atoi(value().c_str());
    else if (arg == "--silent") silent = true;
    else if (arg == "--close") close_early = true;
    else if (arg == "--big") big = std::atol(value().c_str());
    else if (arg == "--ready") ready = value();
  }
  if (!answer_given) answer = tcp ? "OK" : "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
  if (pieces < 1) pieces = 1;

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 16) != 0) {
    std::perror("push_test_server");
    return 1;
  }
  if (!ready.empty()) std::ofstream(ready) << port << "\n";

  while (true) {
    int client = accept(listener, nullptr, nullptr);
    if (client < 0) continue;
    if (close_early) {
      char buffer[16];
      (void)!recv(client, buffer, sizeof buffer, 0);
      close(client);
      continue;
    }
    std::string request = read_request(client, tcp);
    // A probe that only connects is no request.
    if (request.empty()) {
      close(client);
      continue;
    }
    {
      std::ofstream out(record, std::ios::app | std::ios::binary);
      out << "=== " << request.size() << "\n" << request << "\n";
    }
    if (silent) {
      char buffer[256];
      while (recv(client, buffer, sizeof buffer, 0) > 0) {
      }
      close(client);
      continue;
    }
    if (delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    if (!answer.empty()) {
      size_t piece = (answer.size() + static_cast<size_t>(pieces) - 1) / static_cast<size_t>(pieces);
      for (size_t at = 0; at < answer.size(); at += piece) {
        send_all(client, answer.substr(at, piece));
        if (piece_ms) std::this_thread::sleep_for(std::chrono::milliseconds(piece_ms));
      }
    }
    if (big > 0) send_all(client, std::string(static_cast<size_t>(big), 'x'));
    shutdown(client, SHUT_WR);
    char buffer[256];
    pollfd p{client, POLLIN, 0};
    while (poll(&p, 1, 1000) > 0 && recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    close(client);
  }
}
