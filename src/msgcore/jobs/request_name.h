// What a "send-sms" command names, and the removal of the request file it
// names. The fields of the file's name are read by parse_job_name
// (wire/job_reference.h).
#pragma once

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

// Removes a request file that a command named, only when the name obeys the
// request file rule; logs and touches nothing otherwise. True when removed.
bool remove_request_file(const std::string& path);

}  // namespace zept::msgcore
