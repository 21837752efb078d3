// The job file msgcore hands over (job_file.h), read once for the slaves and
// removed: whatever it holds, it never stays behind.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zept::spreader {

struct SlaveJob {
  int encoding = 0;  // 0..4
  std::string text;
  std::vector<std::string> recipients;
};

// Reads the job at a unit path and removes the file. None, with the reason
// in `why`, for a file that is missing, cut short inside its header or text,
// or claims a text longer than the file. A last recipient record cut short
// is left out (and `why` says so).
std::optional<SlaveJob> take_slave_job(const std::string& path, std::string& why);

// The same on the bytes of a job file.
std::optional<SlaveJob> decode_slave_job(std::string_view bytes, std::string& why);

}  // namespace zept::spreader
