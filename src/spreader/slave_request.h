// The request line a slave's send interface takes on its TCP port:
//
//   /sendmsg?user=<u>&passwd=<p>&cat=4&enc=<0..4>&priority=<1..3>&to="<n>","<n>"&text=<text>\r\n
//
// Values go as they stand, except the few bytes that would end or cut the
// line or start an escape ('%', '&', blanks, control bytes), which are
// written as %XX; the slave reads the line that way. A UCS-2 text goes in
// groups of four hex digits joined by ';'. The slave reads the line with the
// line reading of wire/send_request_params.h; its encoder is not used here
// because it escapes the quotes, commas and ';' this line carries as they
// stand (and which the 5120-character budget counts).
#pragma once

#include <string>
#include <string_view>

namespace zept::spreader {

inline constexpr size_t kRequestLimit = 5120;  // a whole line, its CR LF included

struct RequestHead {
  std::string username;
  std::string password;
  int encoding = 0;  // 0..4
  int priority = 2;  // 1..3
};

// One value as the line carries it.
std::string request_value(std::string_view value);
// Everything up to and including "&to=".
std::string request_head(const RequestHead& head);
// The text as the line carries it: grouped for encodings 2 and above.
std::string request_text(int encoding, std::string_view job_text);
// "0048" "0069" -> "0048;0069".
std::string grouped_hex(std::string_view hex);
// A number in the recipient list: "\"<n>\"," (the last comma is removed
// when the line is built).
std::string recipient_item(std::string_view number);
// False for a number the list cannot carry (empty, or holding a quote or
// comma, which would cut it in two at the slave).
bool is_listable_number(std::string_view number);
// The whole line from its pieces; `items` are recipient_item()s.
std::string request_line(std::string_view head, std::string_view items, std::string_view text);
// The line's length for these pieces, without building it.
size_t request_line_size(size_t head, size_t items, size_t text);

// The request as traced: the password's value replaced by asterisks.
std::string masked_request(std::string_view line);

}  // namespace zept::spreader
