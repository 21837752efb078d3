#include "unit_processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "unique_fd.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::cfgd {
namespace {

// What could be read; a process that ends while it is looked at fails its
// reads (ESRCH), which the stream library would throw out of cfgd.
std::string read_proc_file(const std::string& path) {
  std::string text;
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return text;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// The name and state of /proc/<pid>/stat: "pid (name) state ...".
bool named_and_alive(const std::string& proc_dir, std::string_view name) {
  std::string stat = read_proc_file(proc_dir + "/stat");
  size_t open = stat.find('(');
  size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  if (close + 2 < stat.size() && stat[close + 2] == 'Z') return false;
  if (std::string_view(stat).substr(open + 1, close - open - 1) == name) return true;
  // The kernel keeps 15 characters of a name; the program's own argv[0] has it whole.
  std::string cmdline = read_proc_file(proc_dir + "/cmdline");
  std::string first = cmdline.substr(0, cmdline.find('\0'));
  return first.substr(first.rfind('/') + 1) == name;
}

// The ZEPT_ROOT a process was started with, "" when none.
std::string root_of(const std::string& proc_dir) {
  std::string environment = read_proc_file(proc_dir + "/environ");
  constexpr std::string_view kKey = "ZEPT_ROOT=";
  size_t start = 0;
  while (start < environment.size()) {
    size_t end = environment.find('\0', start);
    if (end == std::string::npos) end = environment.size();
    std::string_view entry(environment.data() + start, end - start);
    if (entry.starts_with(kKey)) {
      // Spelled as unit_root() keeps it.
      std::string root(entry.substr(kKey.size()));
      while (root.size() > 1 && root.back() == '/') root.pop_back();
      return root == "/" ? std::string() : root;
    }
    start = end + 1;
  }
  return "";
}

}  // namespace

std::vector<pid_t> unit_processes_named(std::string_view name) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    std::optional<pid_t> pid = parse_whole_number<pid_t>(entry->d_name);
    if (!pid || *pid <= 0) continue;
    std::string dir = std::string("/proc/") + entry->d_name;
    if (!named_and_alive(dir, name)) continue;
    if (root_of(dir) != unit_root()) continue;
    found.push_back(*pid);
  }
  closedir(proc);
  return found;
}

}  // namespace zept::cfgd
