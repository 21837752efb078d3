/*
 * Runs the HTTP servers that push tests post to and reads back what they received. Each start
 * function launches a child process and waits for its port before handing the Process to the
 * caller, whose object keeps the server alive. The lighttpd side leaves one file per post in a
 * directory, while the scripted server appends length-prefixed requests to a single record file,
 * so each has its own reader.
 */
#include "push_servers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace zept::test {
namespace {

constexpr const char* kLighttpd = "/usr/sbin/lighttpd";

// Keeps the body under a name that sorts in arrival order; answers 200.
constexpr const char* kRecordCgi = R"(#!/bin/sh
dir=$(dirname "$SCRIPT_FILENAME")/../posts
name=$dir/$(date +%s%N)-$$
head -c "${CONTENT_LENGTH:-0}" >"$name.part" && mv "$name.part" "$name"
printf 'Status: 200 OK\r\nContent-Type: text/plain\r\n\r\nrecorded\n'
)";

}  // namespace

bool lighttpd_available() { return access(kLighttpd, X_OK) == 0; }

bool wait_for_port(int port, std::chrono::milliseconds timeout) {
  return wait_until(
      [port] {
        // Each try takes a new socket, since one whose connect() failed cannot portably be used
        // again.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        close(fd);
        return ok;
      },
      timeout, std::chrono::milliseconds(20));
}

Process start_lighttpd(const std::string& dir, int port) {
  std::filesystem::create_directories(dir + "/www");
  std::filesystem::create_directories(dir + "/posts");
  write_file(dir + "/www/index.cgi", kRecordCgi);
  write_file(dir + "/www/post.cgi", kRecordCgi);
  chmod((dir + "/www/index.cgi").c_str(), 0755);
  chmod((dir + "/www/post.cgi").c_str(), 0755);
  write_file(dir + "/lighttpd.conf",
             "server.document-root = \"" + dir + "/www\"\n"
             "server.bind = \"127.0.0.1\"\n"
             "server.port = " + std::to_string(port) + "\n"
             "server.modules = (\"mod_cgi\")\n"
             "server.errorlog = \"" + dir + "/error.log\"\n"
             "server.upload-dirs = (\"" + dir + "\")\n"
             "index-file.names = (\"index.cgi\")\n"
             "cgi.assign = (\".cgi\" => \"/bin/sh\")\n");
  // The child's output goes to lighttpd.out and lighttpd.err in dir, beside the error log. The
  // scripts and the configuration must be in place by now, as the server reads its configuration
  // when it starts.
  Process server({kLighttpd, "-D", "-f", dir + "/lighttpd.conf"}, {}, dir + "/lighttpd");
  wait_for_port(port);
  return server;
}

std::vector<std::string> lighttpd_posts(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code error;
  // With the error code, a missing posts directory gives an empty list instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(dir + "/posts", error)) {
    std::string name = entry.path().filename().string();
    // A ".part" file is a post still being written; the CGI renames it once the body is complete.
    if (name.find(".part") == std::string::npos) names.push_back(name);
  }
  // Directory order is unspecified. The names begin with the time in nanoseconds, with equal digit
  // counts, so sorting them as text sorts them by time.
  std::sort(names.begin(), names.end());
  std::vector<std::string> posts;
  for (const std::string& name : names) posts.push_back(read_file(dir + "/posts/" + name));
  return posts;
}

Process start_scripted_server(int port, const std::string& record, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {test_bin_dir() + "/push_test_server", "--port", std::to_string(port),
                                   "--record", record};
  argv.insert(argv.end(), args.begin(), args.end());
  Process server(argv);
  wait_for_port(port);
  return server;
}

std::vector<std::string> scripted_requests(const std::string& record) {
  std::string text = read_file(record);
  std::vector<std::string> requests;
  size_t at = 0;
  while ((at = text.find("=== ", at)) != std::string::npos) {
    size_t line_end = text.find('\n', at);
    if (line_end == std::string::npos) break;
    // For "=== 5\nhello\n" the number at offset 4 gives length 5, line_end is 5, the body is the 5
    // bytes from offset 6, and the search goes on at 11. Stepping over the body by its length
    // keeps a "=== " inside it from passing for a header.
    size_t length = std::strtoul(text.c_str() + at + 4, nullptr, 10);
    // The last request may still be on its way to the file; it is left out until all its bytes are
    // there.
    if (line_end + 1 + length > text.size()) break;
    requests.push_back(text.substr(line_end + 1, length));
    at = line_end + 1 + length;
  }
  return requests;
}

// Decodes in one pass, so a decoded character is not looked at again: "a%20b+c" becomes "a b c",
// and "%2B" stays a plus sign.
std::string form_decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && i + 2 <= text.size() - 1) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else if (text[i] == '+') {
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace zept::test
