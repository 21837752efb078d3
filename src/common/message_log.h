// Message-traffic lines of the system log: the tagged lines that the unit's
// log filing puts into the per-modem sent, received, live and fail files.
// (The receive-interface lines are recv_interface_log's.)
#pragma once

#include <string>
#include <string_view>

namespace zept {

// "<log name>: [<direction>] : <number> : [MSG] : <text>", for example
// "sentlog: [SENT TO] : +4912345 : [MSG] : Hello". A "RECV FROM" text is cut
// at its first "\r\nOK".
std::string message_log_line(std::string_view log_name, std::string_view direction,
                             std::string_view number, std::string_view text);

// "livelog: [<direction>] : <text>" with "SEND" or "RECV".
std::string live_log_line(std::string_view direction, std::string_view text);

// Writes a message line / live line at priority info of the open identity.
void log_message_line(std::string_view log_name, std::string_view direction,
                      std::string_view number, std::string_view text);
void log_live_line(std::string_view direction, std::string_view text);

}  // namespace zept
