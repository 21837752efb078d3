// What a "send-sms" command and its request file name say.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "wire/job_reference.h"

namespace zept::msgcore {

struct RequestCommand {
  std::string path;            // the request file (a unit path), as given
  bool interface_job = false;  // "send-sms api <path>"
};

// The path after the first blank, up to a carriage return or line feed;
// "api " in front marks an interface job and is removed.
RequestCommand parse_request_command(std::string_view command);

// Message id, modem and priority of a request or job file name.
using RequestNameFields = JobNameFields;
inline RequestNameFields parse_request_name(std::string_view path) { return parse_job_name(path); }

// Removes a request file that a command named, only when the name obeys the
// request file rule; logs and touches nothing otherwise. True when removed.
bool remove_request_file(const std::string& path);

}  // namespace zept::msgcore
