// The texts pushpost speaks to the customer's server, apart from the
// network: the URL it posts to, the HTTP request and the TCP frame it sends,
// and how it judges the answers. Pure functions, text in and result out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept::pushpost {

inline constexpr const char* kProduct = "Telvora Zept/1.41";

struct Url {
  std::string scheme;  // "HTTP" when the URL has no ":"
  std::string host;
  std::string port = "80";
  std::string path = "/";
};

// "http://" host ":" port "/" page, as the post is addressed.
std::string post_url(std::string_view host, std::string_view port, std::string_view page);

// Takes a URL apart: the scheme up to ":", after "//" the host of letters,
// digits, "-", ":" and "." (a ":" in it ends the host and starts the port),
// the rest the path ("/" when empty).
Url parse_url(std::string_view url);

// The whole request: the request line, the fixed headers, "Content-Length:"
// of the body plus 2, an empty line and the encoded body with CR LF.
std::string http_request(const Url& url, std::string_view encoded_body);

// The TCP frame: "From:", "Authentication: ON|OFF", "Data-Length:" of the
// body plus 2, an empty line, then the body unchanged and CR LF.
std::string tcp_frame(bool authentication, std::string_view body);

enum class HttpVerdict { success, not_http, failed };

struct HttpJudgement {
  HttpVerdict verdict = HttpVerdict::failed;
  // For a failure: "<code> <reason>" or "Invalid Response".
  std::string reason;
};

// Judges the first line of an answer: its first word must hold "http" or
// "HTTP", its second is the status code; only 200 is success.
HttpJudgement judge_status_line(std::string_view line);

// A TCP server's answer that begins with "OK" or "Connected" is success.
bool tcp_answer_accepted(std::string_view answer);

// Collects an answer's header as it arrives, in pieces of any size, up to
// its empty line; keeps the first line. A header that grows past `limit`
// ends as it stands.
class HeaderReader {
 public:
  explicit HeaderReader(size_t limit = 16384) : limit_(limit) {}
  // Takes bytes; returns how many it used (the rest is the answer's body).
  size_t feed(std::string_view bytes);
  bool done() const { return done_; }
  // The connection ended: a first line cut short by it still counts.
  void end();
  // True while nothing is pending on the current line.
  bool at_line_start() const { return line_.empty(); }
  const std::string& first_line() const { return first_line_; }
  bool has_first_line() const { return lines_ > 0; }

 private:
  size_t limit_;
  size_t total_ = 0;
  std::string line_;
  std::string first_line_;
  int lines_ = 0;
  bool done_ = false;
};

}  // namespace zept::pushpost
