// The send interface's log lines: the program's own under the identity
// "sendapi", and the live lines of each way in, which the log filing puts
// into /var/log/send_http_api_live.log and send_tcp_api_live.log.
#pragma once

#include <string_view>

namespace zept::sendapi {

// The two ways a request comes in.
enum class Way { http, tcp };

// Sets the identity and facility of the program's lines.
void open_sendapi_log();

// One live line ("httplivelog: ..." or "tcplivelog: ..."). The text must
// hold no password.
void live_log(Way way, std::string_view text);

}  // namespace zept::sendapi
