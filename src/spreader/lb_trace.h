// The "lblog" trace of every request and answer exchanged with a slave, at
// info level: entries of at most 900 characters, the password never in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zept::spreader {

inline constexpr size_t kTracePiece = 900;
inline constexpr std::string_view kProductName = "Telvora Zept";

enum class TraceDirection { to_slave, from_slave, error };

std::string trace_direction_text(TraceDirection direction, std::string_view ip);

// The entries "lblog: <direction>: \n<piece>" for a text cut into pieces of
// 900 characters (the last one shorter).
std::vector<std::string> trace_entries(std::string_view direction_text, std::string_view text);

// Logs the entries; a text of several pieces is followed by a pause of one
// (scaled) second, so the log daemon keeps up.
void trace(TraceDirection direction, std::string_view ip, std::string_view text);

// Requests are traced with their password masked.
void trace_request(std::string_view ip, std::string_view request_line);

}  // namespace zept::spreader
