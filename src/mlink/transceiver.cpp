/*
 * Holds the process-wide state and signal flags in function-local statics, and marks this
 * process's modem usable or not in a shared segment.
 */
#include "transceiver.h"

namespace zept::mlink {

Transceiver& state() {
  static Transceiver instance;
  return instance;
}

SignalEvents& signal_events() {
  static SignalEvents events;
  return events;
}

void set_modem_usable(bool usable) {
  Transceiver& t = state();
  if (!t.modem_status.valid() || t.modem_status.size() <= static_cast<size_t>(t.modem_index)) return;
  t.modem_status.bytes()[t.modem_index] = usable ? '1' : '0';
}

}  // namespace zept::mlink
