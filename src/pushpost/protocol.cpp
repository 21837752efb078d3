/*
 * Builds the texts of a post and judges the replies, without touching the network. A URL put
 * together by post_url can be taken apart by parse_url, whose result gives http_request its path,
 * host and port; tcp_frame wraps a body for plain TCP instead. HeaderReader gathers a reply's
 * header across calls and keeps the first line, the form judge_status_line works on. The other
 * functions hold no state.
 */
#include "protocol.h"

#include <cctype>
#include <cstdlib>

namespace zept::pushpost {
namespace {

// The cast matters because isalnum is undefined for negative char values. The colon is accepted so
// that a port stays attached to its host until parse_url splits them.
bool host_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '.';
}

}  // namespace

std::string post_url(std::string_view host, std::string_view port, std::string_view page) {
  return "http://" + std::string(host) + ":" + std::string(port) + "/" + std::string(page);
}

Url parse_url(std::string_view url) {
  Url out;
  // The first colon ends the scheme, so a port can only be given together with a scheme. After the
  // scheme and slashes, "box:8080/in" gives host "box", port "8080" and path "/in".
  size_t colon = url.find(':');
  if (colon == std::string_view::npos) {
    out.scheme = "HTTP";
  } else {
    out.scheme = std::string(url.substr(0, colon));
    url.remove_prefix(colon + 1);
  }
  if (url.starts_with("//")) url.remove_prefix(2);
  size_t end = 0;
  while (end < url.size() && host_char(url[end])) ++end;
  std::string_view host = url.substr(0, end);
  std::string_view path = url.substr(end);
  size_t port = host.find(':');
  if (port != std::string_view::npos) {
    // With "box:" nothing follows the colon and the port keeps its default of 80.
    if (port + 1 < host.size()) out.port = std::string(host.substr(port + 1));
    host = host.substr(0, port);
  }
  out.host = std::string(host);
  out.path = path.empty() ? "/" : std::string(path);
  return out;
}

std::string http_request(const Url& url, std::string_view encoded_body) {
  std::string request;
  request.reserve(encoded_body.size() + 600);
  request += "POST " + url.path + " HTTP/1.1\r\n";
  request += "HOST: " + url.host + ":" + url.port + "\r\n";
  request += std::string("User-Agent: ") + kProduct + "\r\n";
  request +=
      "Accept: text/xml, application/xml, application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,"
      "image/png, */*\r\n";
  request += "Accept-Language: en-us; en;q=0.50\r\n";
  request += "Accept-Encoding: gzip, deflate\r\n";
  request += "Accept-Charset: ISO-8859-1, utf-8;q=0.7, *;q=0.7\r\n";
  request += "Keep-Alive: 300\r\n";
  request += "Connection: keep-alive\r\n";
  request += "Content-Type: application/x-www-form-urlencoded\r\n";
  // The 2 stands for the CR LF appended after the body: 10 bytes of body are announced as 12.
  request += "Content-Length: " + std::to_string(encoded_body.size() + 2) + "\r\n";
  request += "\r\n";
  request += encoded_body;
  request += "\r\n";
  return request;
}

std::string tcp_frame(bool authentication, std::string_view body) {
  std::string frame = std::string("From: ") + kProduct + "\r\n";
  frame += authentication ? "Authentication: ON\r\n" : "Authentication: OFF\r\n";
  frame += "Data-Length: " + std::to_string(body.size() + 2) + "\r\n";
  frame += "\r\n";
  frame += body;
  // The announced length counts a closing line break: it goes too, so a
  // server that reads what was announced is not left waiting.
  frame += "\r\n";
  return frame;
}

HttpJudgement judge_status_line(std::string_view line) {
  // Consumes the word from the captured line, so after two calls only the reason text is left.
  auto next_word = [&line]() {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    size_t end = line.find_first_of(" \t");
    std::string_view word = line.substr(0, end);
    line.remove_prefix(word.size());
    return word;
  };
  std::string_view first = next_word();
  if (first.find("http") == std::string_view::npos && first.find("HTTP") == std::string_view::npos)
    return {HttpVerdict::not_http, ""};
  std::string_view code_text = next_word();
  // At most nine digits, so the largest value, 999999999, still fits the int from atoi.
  bool digits = !code_text.empty() && code_text.size() <= 9;
  for (char c : code_text) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (!digits) return {HttpVerdict::failed, "Invalid Response"};
  int code = std::atoi(std::string(code_text).c_str());
  if (code == 200) return {HttpVerdict::success, ""};
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  // "HTTP/1.1 404 Not Found" gives "404 Not Found".
  return {HttpVerdict::failed, std::to_string(code) + " " + std::string(line)};
}

bool tcp_answer_accepted(std::string_view answer) {
  return answer.starts_with("OK") || answer.starts_with("Connected");
}

size_t HeaderReader::feed(std::string_view bytes) {
  size_t used = 0;
  while (used < bytes.size() && !done_) {
    char c = bytes[used++];
    ++total_;
    if (c == '\n') {
      // Dropping the CR lets lines end in CR LF or in LF alone.
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      if (line_.empty()) {
        done_ = true;
        break;
      }
      // Reached only by a line with content, so an answer that opens with an empty line ends
      // without a first line.
      if (lines_++ == 0) first_line_ = line_;
      line_.clear();
    } else {
      // Only the first line is kept; later ones need no more than a byte.
      if (lines_ == 0 || line_.empty()) line_ += c;
    }
    // The count runs over all calls and includes line ends. If the limit falls within the first
    // line, the part received so far is kept as that line.
    if (total_ >= limit_) {
      if (lines_ == 0) {
        first_line_ = line_;
        lines_ = 1;
      }
      done_ = true;
    }
  }
  return used;
}

void HeaderReader::end() {
  // Needed when the connection ends before the first line feed; an unfinished later line is
  // ignored.
  if (lines_ == 0 && !line_.empty()) {
    if (line_.back() == '\r') line_.pop_back();
    first_line_ = line_;
    lines_ = 1;
  }
  done_ = true;
}

}  // namespace zept::pushpost
