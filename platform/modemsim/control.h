// The control protocol: one command per line from a test or a person, one or
// more reply lines, the last beginning with "OK" or "ERROR" (see README.md).
#pragma once

#include <string>
#include <string_view>

#include "modem.h"

namespace modemsim {

struct ControlReply {
  std::string text;  // complete reply lines, each ending in '\n'
  // "wait-submitted": the reply is owed until `wait_count` messages were
  // submitted or `wait_seconds` passed.
  bool wait = false;
  size_t wait_count = 0;
  double wait_seconds = 0;
};

ControlReply run_control_command(Modem& modem, std::string_view line);

// The listing of submitted messages, one "message" line each and "OK <count>".
std::string format_submitted(const Modem& modem);

// Texts on the control line: backslash escapes for '\\', CR, LF, tab and \uXXXX.
std::string escape_text(std::string_view utf8);
std::string unescape_text(std::string_view text);

}  // namespace modemsim
