// Framing of the requests the send interface reads: HTTP/1.1 requests on the
// API port and bare request lines on the TCP port. Pure: bytes in, requests
// out; the connection code feeds what it receives and writes what comes back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zept::sendapi {

// Bounds on what one request may hold. A send request for a few thousand
// recipients is a few hundred kilobytes once escaped; anything larger is
// refused before it is read whole.
struct RequestLimits {
  size_t request_line = 1 << 20;    // the HTTP request line, or a bare line
  size_t header_bytes = 32 * 1024;  // all header lines together
  size_t header_count = 100;
  size_t body = 1 << 20;
};

struct HttpRequest {
  std::string method;
  std::string target;
  int minor_version = 1;  // HTTP/1.<minor>
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;
  bool keep_alive = true;

  // The first header of this (lower-case) name.
  std::optional<std::string_view> header(std::string_view name) const;
};

class HttpRequestReader {
 public:
  enum class Step { more, request, error };

  explicit HttpRequestReader(RequestLimits limits = {}) : limits_(limits) {}

  // Appends received bytes.
  void add(std::string_view bytes) { buffer_.append(bytes); }
  // Reads on in what was added: `request` when a whole request is ready (take
  // it), `error` when the input can be no request (error_status() says which
  // HTTP status; the connection is not to be read further).
  Step advance();
  HttpRequest take();
  int error_status() const { return error_status_; }
  // True once per request: its head asked to be told to go on
  // ("Expect: 100-continue") and its body has not come yet.
  bool continue_due();
  // Nothing of a request received yet (a kept-alive connection at rest).
  bool at_rest() const { return state_ == State::head && buffer_.find_first_not_of("\r\n") == std::string::npos; }

 private:
  enum class State { head, body, chunk_size, chunk_data, chunk_end, trailers, done, failed };
  Step fail(int status);
  Step read_head();
  Step finish_head();
  Step read_body();
  Step read_chunks();
  // The next line from `pos_` (without its "\r\n" or "\n"); none when no
  // line end has come yet.
  std::optional<std::string_view> next_line();

  RequestLimits limits_;
  std::string buffer_;
  size_t pos_ = 0;  // what of buffer_ the current request has used
  State state_ = State::head;
  HttpRequest request_;
  bool head_started_ = false;
  size_t header_bytes_ = 0;
  size_t body_length_ = 0;
  size_t chunk_left_ = 0;
  bool wants_continue_ = false;
  int error_status_ = 0;
};

// The bare request line of the TCP port: everything up to a line feed, a
// carriage return before it dropped.
class LineRequestReader {
 public:
  enum class Step { more, line, too_long };

  explicit LineRequestReader(RequestLimits limits = {}) : limit_(limits.request_line) {}
  void add(std::string_view bytes) { buffer_.append(bytes); }
  // With `at_end` (the peer sent all it will) what came is the line, ended
  // or not; an empty rest is no line.
  Step advance(bool at_end);
  std::string take();

 private:
  size_t limit_;
  std::string buffer_;
  std::string line_;
};

}  // namespace zept::sendapi
