// The traffic log: every line the terminal writes and the modem answers, with
// its time, in a form a person can follow ("<-" in, "->" out, "**" events).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace modemsim {

// Control characters as a person reads them: "\r", "\n", "<1A>".
std::string visible_text(std::string_view text);

// The log lines for one piece of traffic at a given wall-clock time; output
// is split at line ends and empty lines are left out.
std::string format_traffic(std::string_view direction, std::string_view text, double unix_time);

class TrafficLog {
 public:
  TrafficLog() = default;
  ~TrafficLog();
  TrafficLog(const TrafficLog&) = delete;
  TrafficLog& operator=(const TrafficLog&) = delete;
  bool open(const std::string& path);  // appends
  void write(std::string_view direction, std::string_view text);

 private:
  FILE* file_ = nullptr;
};

}  // namespace modemsim
