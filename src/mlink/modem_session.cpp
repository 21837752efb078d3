/*
 * Holds the process-wide session and signal flags, each built on first use, and what derives from
 * the modem index.
 */
#include "modem_session.h"

namespace zept::mlink {

ModemSession& session() {
  static ModemSession instance;
  return instance;
}

SignalEvents& signal_events() {
  static SignalEvents events;
  return events;
}

std::string modem_settings_file() {
  return "/var/config/mdm" + std::to_string(session().modem_index) + "_initstrings";
}

void set_modem_usable(bool usable) {
  ModemSession& t = session();
  // Before main attaches the segment, this does nothing.
  if (!t.usable_segment.valid() || t.usable_segment.size() <= static_cast<size_t>(t.modem_index)) return;
  t.usable_segment.bytes()[t.modem_index] = usable ? '1' : '0';
}

}  // namespace zept::mlink
