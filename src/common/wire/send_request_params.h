// The request of the HTTP send interface, as outside applications send it
// (an HTTP GET query or a form body) and as a master's load balancer sends it
// to a slave's TCP port (one bare line, ended by CR LF):
//
//   /sendmsg?user=<name>&passwd=<password>&cat=<category>&enc=<encoding>
//           &priority=<1..3>&to=<recipients>&text=<text>
//   /msgstatus?user=<name>&passwd=<password>&id=<message id>
//
// Recipients are numbers separated by commas, each optionally in double
// quotes ("+4917000001","222"). For encodings 2 and above the text is
// UCS-2 hexadecimal, four digits a character, optionally in groups of four
// joined by ";" (0048;0069).
//
// Values are form-encoded (%XX a byte). Two readings of the same text:
//   form   HTTP query and body: '+' is a blank, a broken %-escape is an error;
//   line   the bare TCP line: a master sends its values as they stand, so
//          '+' is itself (a number's "+49..."), a '%' that starts no escape
//          is itself, and "text" runs to the end of the line (a text may
//          hold '&').
// The encoder escapes every value so that both readings give it back.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr std::string_view kSendPath = "/sendmsg";
inline constexpr std::string_view kStatusPath = "/msgstatus";

enum class ParamReading { form, line };

// The parameters a request names; a parameter that is not given stays none.
// The first occurrence of a parameter counts; unknown ones are ignored.
struct SendRequestParams {
  std::optional<std::string> user;
  std::optional<std::string> passwd;
  std::optional<std::string> cat;
  std::optional<std::string> enc;
  std::optional<std::string> priority;
  std::optional<std::string> modem;
  std::optional<std::string> to;
  std::optional<std::string> text;
  std::optional<std::string> id;  // /msgstatus
};

// "/sendmsg?a=b" split at the first '?': the path and the query (empty when
// there is none).
struct RequestTarget {
  std::string_view path;
  std::string_view query;
};
RequestTarget split_request_target(std::string_view target);

// One value decoded; none for a broken escape in the form reading.
std::optional<std::string> decode_form_value(std::string_view text, ParamReading reading);

// The "name=value" pairs of a query or form body (separated by '&'; a pair
// without '=' has an empty value; empty pairs are skipped). None when a
// value or name holds a broken escape (form reading).
std::optional<SendRequestParams> decode_send_request_params(std::string_view query, ParamReading reading);

// A value with everything but letters, digits and "-._~" as %XX.
std::string encode_form_value(std::string_view value);

// The request line for a send or status request: the path, '?', the given
// parameters in the order of the struct (text last), values escaped. No
// line end.
std::string encode_send_request(std::string_view path, const SendRequestParams& params);

// The recipients of a "to" value: split at ',', blanks around an item and
// one pair of enclosing double quotes removed, empty items dropped.
std::vector<std::string> split_recipients(std::string_view to);
// Numbers as a "to" value: each in double quotes, separated by commas.
std::string join_recipients(const std::vector<std::string>& numbers);

// Hexadecimal text with its ";" group separators removed.
std::string ungroup_hex_text(std::string_view text);
// Hexadecimal text in groups of four joined by ";" (what a master sends).
std::string group_hex_text(std::string_view hex);

}  // namespace zept
