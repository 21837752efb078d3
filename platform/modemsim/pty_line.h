// The modem's end of the serial line: a pseudo-terminal whose other side is
// linked where the unit expects its serial device.
#pragma once

#include <string>

#include "unique_fd.h"

namespace modemsim {

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Opens the pseudo-terminal (raw, 115200 baud) and links its terminal side
  // at `link_path`, replacing an older link there (never another file).
  bool open(const std::string& link_path, std::string* error);
  int fd() const { return master_.get(); }
  const std::string& terminal_name() const { return terminal_name_; }

 private:
  zept::UniqueFd master_;
  // Held open so that the line stays up while no terminal has it open: a
  // client closing and opening it again never hangs the modem up.
  zept::UniqueFd terminal_;
  std::string terminal_name_;
  std::string link_path_;
};

}  // namespace modemsim
