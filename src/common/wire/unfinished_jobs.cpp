/*
 * Keeps a list of job references in a text file, one per line, and answers from it which job paths
 * are held. Nothing is cached: every question reads and decodes the file again, so an answer
 * reflects the file as it stands at that moment.
 */
#include "wire/unfinished_jobs.h"

#include <algorithm>
#include <fstream>
#include <optional>

#include "file_write.h"
#include "unit_path.h"
#include "wire/job_reference.h"

namespace zept {

bool write_unfinished_jobs(const std::vector<std::string>& references) {
  std::string content;
  for (const std::string& reference : references) content += reference + "\n";
  return replace_file_whole(kUnfinishedJobsFile, content);
}

std::vector<std::string> read_unfinished_jobs() {
  std::vector<std::string> references;
  std::ifstream file(unit_path(kUnfinishedJobsFile));
  std::string line;
  while (std::getline(file, line))
    if (!line.empty()) references.push_back(line);
  return references;
}

std::vector<std::string> unfinished_job_paths() {
  std::vector<std::string> paths;
  for (const std::string& reference : read_unfinished_jobs()) {
    std::optional<JobReference> decoded = decode_job_reference(reference);
    // A reference that does not decode is skipped alone; the lines after it still count.
    if (decoded && !decoded->path.empty()) paths.push_back(decoded->path);
  }
  return paths;
}

bool listed_in_unfinished_jobs(std::string_view job_path) {
  std::vector<std::string> paths = unfinished_job_paths();
  return std::find(paths.begin(), paths.end(), job_path) != paths.end();
}

}  // namespace zept
