/*
 * Turns a list of job references into one length-prefixed text file and back. The writer builds
 * the whole content in memory and hands it to replace_file_whole; the reader loads the file into
 * one string and walks it entry by entry with a shrinking view. Datagrams are cut out by their
 * byte count, so they may hold NULs, blanks and newlines.
 */
#include "wire/handed_jobs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "file_write.h"
#include "unique_fd.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/endpoints.h"

namespace zept {
namespace {

// No reference a transceiver reads is longer.
constexpr size_t kLargestReference = 5120;
constexpr size_t kLargestFile = 64 * 1024;

// O_NONBLOCK keeps the open from hanging on a FIFO at this path until fstat refuses it. Content
// beyond kLargestFile is cut off, and a read error returns the bytes got so far.
std::string read_regular(const std::string& host_path) {
  UniqueFd fd(::open(host_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
  std::string bytes(kLargestFile, '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

bool write_handed_jobs(const std::vector<HandedJob>& jobs) {
  if (jobs.empty()) return ::unlink(unit_path(kHandedJobsFile).c_str()) == 0 || errno == ENOENT;
  std::string content;
  for (const HandedJob& job : jobs)
    content += std::to_string(job.modem) + " " + std::to_string(job.datagram.size()) + "\n" + job.datagram + "\n";
  return replace_file_whole(kHandedJobsFile, content);
}

std::vector<HandedJob> read_handed_jobs() {
  std::vector<HandedJob> jobs;
  const std::string content = read_regular(unit_path(kHandedJobsFile));
  std::string_view rest = content;
  while (!rest.empty()) {
    size_t blank = rest.find(' ');
    size_t eol = rest.find('\n');
    if (blank == std::string_view::npos || eol == std::string_view::npos || blank > eol) break;
    HandedJob job;
    size_t size = 0;
    // The size limit is tested before the sums that use it. For "2 5\nhello\n" blank is 1 and eol
    // is 3: the datagram is bytes 4 to 8, the closing newline is byte 9, and 10 bytes are removed.
    if (!parse_whole_number(rest.substr(0, blank), job.modem) || job.modem < 1 ||
        job.modem > endpoints::kMaxModems || !parse_whole_number(rest.substr(blank + 1, eol - blank - 1), size) ||
        size == 0 || size > kLargestReference || rest.size() < eol + 1 + size + 1 || rest[eol + 1 + size] != '\n')
      break;
    job.datagram = std::string(rest.substr(eol + 1, size));
    jobs.push_back(std::move(job));
    rest.remove_prefix(eol + 1 + size + 1);
  }
  return jobs;
}

}  // namespace zept
