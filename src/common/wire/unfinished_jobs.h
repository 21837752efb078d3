// /var/run/unfinished_jobs: the job references a transceiver holds (queued,
// being sent or parked), one per line, in sending order. mlink writes it on
// every change of its queue; msgcore reads it to tell whether a job it handed
// over reached the transceiver (a datagram lost with a dying mlink does not).
//
//   <reference>\n   each reference as it came on the command port, up to its NUL
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr const char* kUnfinishedJobsFile = "/var/run/unfinished_jobs";

// Replaces the file whole with these references. False on failure (the old
// file then stands).
bool write_unfinished_jobs(const std::vector<std::string>& references);

// The references of the file, in order, empty lines skipped; none when the
// file is missing.
std::vector<std::string> read_unfinished_jobs();

// The job paths of those references (decode_job_reference), those naming no
// path left out.
std::vector<std::string> unfinished_job_paths();
bool listed_in_unfinished_jobs(std::string_view job_path);

}  // namespace zept
