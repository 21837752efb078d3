/*
 * Joins a client's length datagram with the command that follows it, using one list of waiting
 * lengths in order of arrival. A datagram from a sender already in the list is taken as its
 * command, so a sender has at most one length waiting.
 */
#include "gui_pairing.h"

#include <algorithm>
#include <cstring>

#include "system_log.h"
#include "time_scale.h"
#include "wire/gui_frame.h"

namespace zept::msgcore {

std::optional<std::string> GuiPairing::take(const Datagram& datagram, double now) {
  auto sender = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiting& w) {
    return w.from_length == datagram.from_length && std::memcmp(&w.from, &datagram.from, w.from_length) == 0;
  });
  if (sender != waiting_.end()) {
    // Copied first, because erase invalidates the iterator.
    size_t length = sender->length;
    waiting_.erase(sender);
    return decode_gui_command(datagram.bytes, length);
  }
  std::optional<size_t> length = decode_gui_length(std::string_view(datagram.bytes).substr(0, kGuiLengthDatagramSize));
  if (!length) {
    log_printf(LOG_DEBUG, "debug: GUI length datagram is not a number: dropped");
    return std::nullopt;
  }
  if (waiting_.size() >= kMaxWaitingLengths) {
    log_printf(LOG_WARNING, "GUI port: %zu lengths wait for their commands; the oldest is dropped", waiting_.size());
    // New lengths are added at the back, so the front is the oldest.
    waiting_.erase(waiting_.begin());
  }
  // The announced length is capped here, so a huge number cannot ask for more than the largest
  // command.
  waiting_.push_back({datagram.from, datagram.from_length, std::min(*length, kGuiLargestCommand), now});
  return std::nullopt;
}

void GuiPairing::forget_stale(double now) {
  const double limit = scaled_seconds(kLengthLifetime);
  size_t before = waiting_.size();
  // A length exactly at the limit still waits.
  std::erase_if(waiting_, [&](const Waiting& w) { return now - w.since > limit; });
  if (waiting_.size() < before)
    log_printf(LOG_DEBUG, "debug: GUI command did not follow its length: %zu dropped", before - waiting_.size());
}

}  // namespace zept::msgcore
