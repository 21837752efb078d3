/*
 * Exchanges short text datagrams with msgcore over loopback, sending and receiving on the same
 * bound socket. A question is a tell() followed by a bounded wait for a datagram.
 */
#include "msgcore_link.h"

#include <syslog.h>

#include "datagram.h"
#include "signals.h"
#include "system_log.h"
#include "time_scale.h"
#include "wire/endpoints.h"

namespace zept::spreader {

UdpMsgcoreLink::UdpMsgcoreLink() : fd_(bind_udp_loopback(endpoints::kSpreaderPort)) {}

void UdpMsgcoreLink::tell(std::string_view text) {
  if (!send_udp_loopback(fd_.get(), endpoints::kLoadBalancerPort, text))
    log_printf(LOG_ERR, "cannot send \"%s\" to msgcore", printable_for_log(text, 64).c_str());
}

std::optional<std::string> UdpMsgcoreLink::ask(std::string_view text, double unit_seconds) {
  tell(text);
  // Fixed once, so early wake-ups and failed reads cannot stretch the wait. SIGTERM ends it with
  // no answer; SIGUSR1 does not.
  const double deadline = monotonic_seconds() + scaled_seconds(unit_seconds);
  while (!stop_requested()) {
    double left = (deadline - monotonic_seconds()) / time_scale();
    if (left <= 0) break;
    if (wait_readable(fd_.get(), left) != 1) continue;
    Datagram answer;
    if (receive_datagram(fd_.get(), kMsgcoreAnswerLimit, answer, MSG_DONTWAIT) < 0) continue;
    return std::string(answer.text());
  }
  return std::nullopt;
}

}  // namespace zept::spreader
