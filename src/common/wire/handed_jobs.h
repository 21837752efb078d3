// /var/run/handed_jobs: the job references msgcore handed to a transceiver
// that the transceiver has not yet been seen to hold. A datagram dies with a
// transceiver that has not read it (or that was not listening yet), so
// msgcore replaces this file whole before every hand-over, and when a
// transceiver asks for work it hands again each reference whose job file
// still exists and that the transceiver's unfinished-jobs file does not list.
// The file outlives msgcore, whose start kills every transceiver.
//
//   <modem> <byte count>\n<the datagram's bytes>\n   per reference, oldest first
//
// The modem is 1-based (as the command ports are numbered); the bytes are
// the datagram as sent, its NUL padding included.
#pragma once

#include <string>
#include <vector>

namespace zept {

inline constexpr const char* kHandedJobsFile = "/var/run/handed_jobs";

struct HandedJob {
  int modem = 1;
  std::string datagram;
};

// Replaces the file whole with these references; none removes it. False on
// failure (errno tells why; the old file then stands).
bool write_handed_jobs(const std::vector<HandedJob>& jobs);

// The references of the file, oldest first; none when it is missing or not
// a regular file. Reading stops at the first entry that is not whole.
std::vector<HandedJob> read_handed_jobs();

}  // namespace zept
