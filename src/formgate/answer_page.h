// The answer to a post: a tiny page whose script shows the message in an
// alert box and sends the browser on to the next page.
//
// The message: "" shows nothing, "1" sends the browser straight on, any
// other text containing ':' is shown from after its first ':'; the two
// characters backslash and n join the texts of several errors into lines.
#pragma once

#include <string>
#include <string_view>

namespace zept::formgate {

// The longest message kept (the rest of a long run of errors is dropped).
inline constexpr size_t kMaxMessage = 1023;

// The text after the first ':' of a command's reply joins the message: the
// first makes it "ERROR:" and the text, each further one follows a line
// break. Replies without ':' ("SUCCESS", "TIMEOUT") add nothing.
void add_reply_to_message(std::string& message, std::string_view reply);

// `text` as the inside of a single-quoted script string: quotes,
// backslashes, angle brackets and control characters escaped, so no
// outside text can end the string or the script. With `line_breaks` the
// message's backslash-n joiner stays a line break.
std::string script_string(std::string_view text, bool line_breaks = false);

// Where the browser goes and who it is.
struct AnswerContext {
  int userid = 0;
  std::string address;  // "ipAddress", for the IP redirection page
  std::string port;     // "httpPort"
};

// One answer document for `page` and `message`. `id_attached`: the page
// already carries the user id (the final answer), so the address gets no
// second one.
std::string redirect_document(std::string_view page, std::string_view message, const AnswerContext& context,
                              bool id_attached = false);

// The next page of the final answer with the user id attached ("page?id" or
// "page?id&arguments"); pages of the cellular modem and the groups keep
// their arguments as they are. Unchanged for user id 0.
std::string page_with_userid(std::string_view page, int userid);

// The message the final answer shows on `page`: the group pages only show a
// duplicate group name and otherwise go straight on.
std::string final_message(std::string_view page, std::string_view message);

}  // namespace zept::formgate
