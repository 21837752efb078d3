// What a "send-sms" command and its request file name say.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zept::msgcore {

struct RequestCommand {
  std::string path;            // the request file (a unit path), as given
  bool interface_job = false;  // "send-sms api <path>"
};

// The path after the first blank, up to a carriage return or line feed;
// "api " in front marks an interface job and is removed.
RequestCommand parse_request_command(std::string_view command);

// Message id, modem and priority read from a request or job file name whose
// "-"-separated pieces 2, 3 and 4 are decimal numbers. A missing or
// non-numeric piece leaves its default (0, 0, 2); a priority outside 1 to 3
// becomes 2.
struct RequestNameFields {
  uint32_t message_id = 0;
  int modem = 0;
  int priority = 2;
};
RequestNameFields parse_request_name(std::string_view path);

// Removes a request file that a command named, only when the name obeys the
// request file rule; logs and touches nothing otherwise. True when removed.
bool remove_request_file(const std::string& path);

}  // namespace zept::msgcore
