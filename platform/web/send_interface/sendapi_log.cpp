/*
 * Logs under facility local0 and starts each live line with a word telling HTTP requests from TCP
 * ones.
 */
#include "sendapi_log.h"

#include <string>

#include "system_log.h"

namespace zept::sendapi {

void open_sendapi_log() { log_open("sendapi", LOG_LOCAL0); }

void live_log(Way way, std::string_view text) {
  std::string line = way == Way::http ? "httplivelog: " : "tcplivelog: ";
  line += text;
  log_text(LOG_LOCAL0 | LOG_INFO, line);
}

}  // namespace zept::sendapi
