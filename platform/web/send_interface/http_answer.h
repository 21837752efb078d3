// The HTTP responses of the send interface: plain text, always with a
// length, and the connection's fate stated.
#pragma once

#include <string>
#include <string_view>

namespace zept::sendapi {

// "OK", "Bad Request", ... ("Error" for a status we do not send).
std::string_view reason_phrase(int status);

// A whole HTTP/1.1 response whose body is `text` and a line feed.
std::string http_response(int status, std::string_view text, bool keep_alive);

// The interim response that tells a client to send its body.
inline constexpr std::string_view kContinueResponse = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace zept::sendapi
