// "/sendmsg": the HTTP send interface hands an accepted request on through
// pagefill, which passes it to msgcore as "send-sms <request path>".
#pragma once

#include <string>
#include <vector>

namespace zept::pagefill {

// `arguments` are the page arguments: the request file's unit path, then
// optionally the session id to send under (else the id of /var/run/user_id).
// Returns msgcore's reply ("TIMEOUT" when the id has no session).
std::string forward_send_request(const std::vector<std::string>& arguments, int current_user_id);

}  // namespace zept::pagefill
