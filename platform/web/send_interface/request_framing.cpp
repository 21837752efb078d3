/*
 * Cuts received bytes into requests without touching a socket. For HTTP, add() fills a buffer and
 * advance() moves a state machine through it: head, then a body of known length or chunks with
 * trailers, then done. Reading starts at pos_ and answers `more` when the bytes run out, so the
 * next call goes on where the last one stopped. take() hands the request out and resets the state
 * for the next one, keeping bytes already received beyond it. The line reader does the same for
 * single lines, where the end of input can also end a line.
 */
#include "request_framing.h"

#include <algorithm>
#include <cctype>

namespace zept::sendapi {
namespace {

// The longest chunk-size line we wait for (a size and a short extension).
constexpr size_t kChunkLineLimit = 1024;

bool is_token_char(unsigned char c) {
  return std::isalnum(c) || std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated header value lists `token` (compared in lower case).
bool lists_token(std::string_view value, std::string_view token) {
  while (true) {
    size_t comma = value.find(',');
    // At the last item `comma` is npos and substr takes the rest, so "keep-alive, Close" is tested
    // as "keep-alive" and then as "close".
    if (lower(trim_ows(value.substr(0, comma))) == token) return true;
    if (comma == std::string_view::npos) return false;
    value.remove_prefix(comma + 1);
  }
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

HttpRequestReader::Step HttpRequestReader::fail(int status) {
  state_ = State::failed;
  error_status_ = status;
  return Step::error;
}

std::optional<std::string_view> HttpRequestReader::next_line() {
  size_t end = buffer_.find('\n', pos_);
  if (end == std::string::npos) return std::nullopt;
  // The view points into buffer_ and holds only until add() or take() changes it; values to keep
  // are copied.
  std::string_view line = std::string_view(buffer_).substr(pos_, end - pos_);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = end + 1;
  return line;
}

HttpRequestReader::Step HttpRequestReader::advance() {
  switch (state_) {
    case State::head:
      return read_head();
    case State::body:
      return read_body();
    case State::chunk_size:
    case State::chunk_data:
    case State::chunk_end:
    case State::trailers:
      return read_chunks();
    case State::done:
      // A finished request is reported again on each call until take() resets the state.
      return Step::request;
    case State::failed:
      return Step::error;
  }
  return Step::error;
}

HttpRequestReader::Step HttpRequestReader::read_head() {
  while (true) {
    std::optional<std::string_view> line = next_line();
    if (!line) {
      size_t partial = buffer_.size() - pos_;
      // An unfinished line counts against the limits too, or a peer that sends no line end could
      // fill the buffer without bound.
      if (!head_started_ && partial > limits_.request_line) return fail(414);
      if (head_started_ && header_bytes_ + partial > limits_.header_bytes) return fail(431);
      return Step::more;
    }
    if (line->find('\0') != std::string_view::npos) return fail(400);
    if (!head_started_) {
      if (line->empty()) continue;  // stray line ends between requests
      if (line->size() > limits_.request_line) return fail(414);
      // Exactly two blanks are accepted: "GET /a HTTP/1.1" passes, while "GET /a b HTTP/1.1" has a
      // third and gets 400.
      size_t first = line->find(' ');
      size_t second = first == std::string_view::npos ? first : line->find(' ', first + 1);
      if (second == std::string_view::npos || line->find(' ', second + 1) != std::string_view::npos)
        return fail(400);
      std::string_view method = line->substr(0, first);
      std::string_view target = line->substr(first + 1, second - first - 1);
      std::string_view version = line->substr(second + 1);
      if (!is_token(method) || target.empty() || target.front() != '/') return fail(400);
      if (std::any_of(target.begin(), target.end(), [](char c) {
            unsigned char u = static_cast<unsigned char>(c);
            return u < 0x21 || u == 0x7f;
          }))
        return fail(400);
      if (version == "HTTP/1.1") {
        request_.minor_version = 1;
      } else if (version == "HTTP/1.0") {
        request_.minor_version = 0;
      } else {
        return fail(version.substr(0, 5) == "HTTP/" ? 505 : 400);
      }
      request_.method = std::string(method);
      request_.target = std::string(target);
      head_started_ = true;
      continue;
    }
    // Two bytes stand for the line end, even a bare line feed: "Host: a" counts 9, the empty line
    // after it 2.
    header_bytes_ += line->size() + 2;
    if (header_bytes_ > limits_.header_bytes) return fail(431);
    if (line->empty()) return finish_head();
    // Folded lines are obsolete and a known way to smuggle headers.
    if (line->front() == ' ' || line->front() == '\t') return fail(400);
    size_t colon = line->find(':');
    // A blank is no token character, so "Host : a" fails here, as does a line with no name before
    // the colon.
    if (colon == std::string_view::npos || !is_token(line->substr(0, colon))) return fail(400);
    std::string_view value = trim_ows(line->substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), [](char c) {
          unsigned char u = static_cast<unsigned char>(c);
          return (u < 0x20 && u != '\t') || u == 0x7f;
        }))
      return fail(400);
    if (request_.headers.size() >= limits_.header_count) return fail(431);
    request_.headers.emplace_back(lower(line->substr(0, colon)), std::string(value));
  }
}

HttpRequestReader::Step HttpRequestReader::finish_head() {
  std::optional<std::string_view> transfer = request_.header("transfer-encoding");
  std::optional<std::string_view> length;
  for (const auto& [name, value] : request_.headers) {
    if (name != "content-length") continue;
    // Repeated lengths must be the same text: 5 and 5 pass, 5 and 05 get 400.
    if (!all_digits(value) || (length && *length != value)) return fail(400);
    length = value;
  }
  if (transfer) {
    // Both framings at once is how requests are smuggled past a proxy.
    if (length || request_.minor_version == 0) return fail(400);
    if (lower(*transfer) != "chunked") return fail(501);
    state_ = State::chunk_size;
  } else if (length) {
    // At most twelve digits keeps std::stoull from throwing on overflow; a longer number is
    // refused even when it only has leading zeros.
    if (length->size() > 12 || std::stoull(std::string(*length)) > limits_.body) return fail(413);
    body_length_ = static_cast<size_t>(std::stoull(std::string(*length)));
    state_ = body_length_ > 0 ? State::body : State::done;
  } else {
    state_ = State::done;
  }
  if (std::optional<std::string_view> expect = request_.header("expect")) {
    if (lower(*expect) != "100-continue") return fail(417);
    // With nothing left to read after the head there is no body to ask for.
    wants_continue_ = request_.minor_version == 1 && state_ != State::done;
  }
  std::optional<std::string_view> connection = request_.header("connection");
  request_.keep_alive = request_.minor_version == 1 && !(connection && lists_token(*connection, "close"));
  // The body may have come with the head, so reading goes on at once in the new state.
  return advance();
}

HttpRequestReader::Step HttpRequestReader::read_body() {
  if (buffer_.size() - pos_ < body_length_) return Step::more;
  // Bytes past the stated length stay in buffer_ as the start of the next request.
  request_.body = buffer_.substr(pos_, body_length_);
  pos_ += body_length_;
  state_ = State::done;
  return Step::request;
}

HttpRequestReader::Step HttpRequestReader::read_chunks() {
  while (true) {
    if (state_ == State::chunk_data) {
      // A chunk may arrive in pieces: chunk_left_ carries what is still due from one call to the
      // next.
      size_t take = std::min(chunk_left_, buffer_.size() - pos_);
      request_.body.append(buffer_, pos_, take);
      pos_ += take;
      chunk_left_ -= take;
      if (chunk_left_ > 0) return Step::more;
      state_ = State::chunk_end;
      continue;
    }
    std::optional<std::string_view> line = next_line();
    if (!line) {
      size_t partial = buffer_.size() - pos_;
      // Trailers draw on the same byte count as the head, which header_bytes_ still holds.
      if (state_ == State::trailers ? header_bytes_ + partial > limits_.header_bytes : partial > kChunkLineLimit)
        return fail(state_ == State::trailers ? 431 : 400);
      return Step::more;
    }
    if (state_ == State::chunk_end) {
      if (!line->empty()) return fail(400);
      state_ = State::chunk_size;
    } else if (state_ == State::chunk_size) {
      std::string_view size = trim_ows(line->substr(0, line->find(';')));
      // Eight hex digits fit even a 32-bit unsigned long; "1a;x=1" loses its extension and means
      // 26 bytes.
      if (size.empty() || size.size() > 8 ||
          !std::all_of(size.begin(), size.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return fail(400);
      chunk_left_ = std::stoul(std::string(size), nullptr, 16);
      if (chunk_left_ == 0) {
        state_ = State::trailers;
      } else if (request_.body.size() + chunk_left_ > limits_.body) {
        // Refused from the announced size, before the chunk's data is taken: 1000000 bytes held
        // and a chunk of hex 10000 (65536) exceed 1048576.
        return fail(413);
      } else {
        state_ = State::chunk_data;
      }
    } else {  // trailers: read and dropped
      header_bytes_ += line->size() + 2;
      if (header_bytes_ > limits_.header_bytes) return fail(431);
      if (line->empty()) {
        state_ = State::done;
        return Step::request;
      }
    }
  }
}

bool HttpRequestReader::continue_due() {
  // The flag is cleared on the first true answer, so the caller sends the interim response once; a
  // body already complete needs none.
  if (!wants_continue_ || state_ == State::done || state_ == State::failed || state_ == State::head) return false;
  wants_continue_ = false;
  return true;
}

HttpRequest HttpRequestReader::take() {
  HttpRequest out = std::move(request_);
  // Only the used bytes go; a request that followed at once stays in the buffer for the next
  // advance().
  buffer_.erase(0, pos_);
  pos_ = 0;
  request_ = HttpRequest{};
  state_ = State::head;
  head_started_ = false;
  header_bytes_ = 0;
  body_length_ = 0;
  chunk_left_ = 0;
  wants_continue_ = false;
  return out;
}

LineRequestReader::Step LineRequestReader::advance(bool at_end) {
  size_t end = buffer_.find('\n');
  if (end == std::string::npos) {
    if (buffer_.size() > limit_) return Step::too_long;
    if (!at_end || buffer_.empty()) return Step::more;
    // The peer will send no more, so the unended rest counts as a line.
    end = buffer_.size();
  }
  // The extra byte leaves room for a carriage return, which is dropped below.
  if (end > limit_ + 1) return Step::too_long;
  line_ = buffer_.substr(0, end);
  buffer_.erase(0, std::min(end + 1, buffer_.size()));
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return Step::line;
}

std::string LineRequestReader::take() { return std::move(line_); }

}  // namespace zept::sendapi
