/*
 * Builds a complete HTTP/1.1 response as one string, status line and headers first, then the text
 * and a line feed. The caller's keep_alive only chooses the Connection header here; closing the
 * connection is left to the caller.
 */
#include "http_answer.h"

#include <ctime>

namespace zept::sendapi {

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

std::string http_response(int status, std::string_view text, bool keep_alive) {
  char date[64] = "";
  time_t now = time(nullptr);
  struct tm utc {};
  // HTTP dates are in GMT whatever the local time zone; should the conversion fail, the date stays
  // empty.
  if (gmtime_r(&now, &utc)) strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  std::string response = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason_phrase(status)) + "\r\n";
  response += "Date: " + std::string(date) + "\r\n";
  response += "Server: sendapi\r\n";
  response += "Content-Type: text/plain\r\n";
  // Counts the line feed added after the text: an answer of 2 characters is announced as 3.
  response += "Content-Length: " + std::to_string(text.size() + 1) + "\r\n";
  // An answer holds a message id or a status of now: never one to keep.
  response += "Cache-Control: no-store\r\n";
  // HTTP requires a 405 answer to name the methods that are allowed.
  if (status == 405) response += "Allow: GET, POST\r\n";
  response += keep_alive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  response += "\r\n";
  response += text;
  response += '\n';
  return response;
}

}  // namespace zept::sendapi
