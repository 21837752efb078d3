// The texts of a push post body that both its makers share: rxvault builds
// the prepared bodies, pushpost builds its own in the record modes and
// encodes every HTTP body before it goes out.
//
// An HTTP body is a form: an optional "username=...&password=...&" and the
// field "XMLDATA=" holding the XML document. Everything after "XMLDATA=" is
// percent-encoded; what comes before it goes as it is.
#pragma once

#include <string>
#include <string_view>

namespace zept {

inline constexpr std::string_view kXmlDataField = "XMLDATA=";
inline constexpr std::string_view kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

// A message text made safe inside an XML element: "%" as "&#37;", "&" as
// "&amp;", "<" as "&lt;", ">" as "&gt;".
std::string xml_safe_text(std::string_view text);

// The body as it goes in an HTTP post: the part up to and including
// "XMLDATA=" (found as "XMLDATA=<?xml"; nothing when absent) unchanged, every
// white-space character and every one of "\"$&+,/:;=?@ <>#%{}|[]\\^~`" in the
// rest as "%" and two upper-case hex digits.
std::string form_encode_body(std::string_view body);

// `text` with every occurrence of `secret` (when not empty) replaced by as
// many asterisks, for copies of a body that go to a log.
std::string mask_secret(std::string_view text, std::string_view secret);

}  // namespace zept
