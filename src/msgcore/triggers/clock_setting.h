// Setting the unit's clock from the network time stamp of the loop-back
// message that the transceiver sends to the unit's own number at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept::msgcore {

inline constexpr const char* kDateCommand = "/bin/date";

// The arguments of the date command for a time stamp "yy/mm/dd" and
// "hh:mm:ss": "MMDDhhmmYYYY.ss" (the year plus 2000). None unless every
// piece is made of digits.
std::optional<std::string> date_argument(std::string_view date, std::string_view time);

class ClockSetting {
 public:
  // The time stamp of a received message, kept (9 characters each) until
  // the clock has been set.
  void remember(std::string_view date, std::string_view time);
  bool clock_set() const { return clock_set_; }
  // Runs the date command with the remembered stamp and disarms the
  // start-up time synchronisation. False (nothing set) for a stamp that is
  // not all digits or a command that failed.
  bool set_clock();

 private:
  std::string date_;
  std::string time_;
  bool clock_set_ = false;
};

}  // namespace zept::msgcore
