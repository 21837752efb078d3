/*
 * Turns unit paths into host paths and back by adding or removing one root prefix, and judges the
 * form of paths. The checks look at the text alone and expect the unit path, before unit_path()
 * has prefixed it.
 */
#include "unit_path.h"

#include <cstdlib>

namespace zept {

const std::string& unit_root() {
  static const std::string root = [] {
    const char* value = std::getenv("ZEPT_ROOT");
    std::string text = value ? value : "";
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // Trailing slashes go so that joining gives one slash: "/srv/u/" and "/etc" make "/srv/u/etc".
    // A root of "/" means no prefix.
    if (text == "/") text.clear();
    return text;
  }();
  return root;
}

static bool is_proc_path(std::string_view path) {
  return path == "/proc" || path.starts_with("/proc/");
}

std::string unit_path(std::string_view path) {
  const std::string& root = unit_root();
  if (root.empty() || path.empty() || path.front() != '/' || is_proc_path(path))
    return std::string(path);
  std::string result;
  result.reserve(root.size() + path.size());
  result.append(root).append(path);
  return result;
}

std::string unit_path_of_host(std::string_view host_path) {
  const std::string& root = unit_root();
  // The slash test keeps "/srv/u2/x" from matching the root "/srv/u"; the bare root comes back
  // unchanged.
  if (!root.empty() && host_path.starts_with(root) &&
      host_path.size() > root.size() && host_path[root.size()] == '/')
    return std::string(host_path.substr(root.size()));
  return std::string(host_path);
}

bool is_plain_absolute_path(std::string_view path) {
  if (path.empty() || path.front() != '/') return false;
  if (path.find('\0') != std::string_view::npos) return false;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    // Whole components are compared, so "/a/..b" passes and "/a/../b" does not.
    if (part == "..") return false;
    start = end + 1;
  }
  return true;
}

bool unit_path_inside(std::string_view path,
                      std::initializer_list<std::string_view> allowed) {
  if (!is_plain_absolute_path(path)) return false;
  if (path.find("//") != std::string_view::npos) return false;
  for (std::string_view entry : allowed) {
    // The entry "/tmp/" admits "/tmp/a" but neither "/tmp/" itself nor "/tmp/a/b".
    if (entry.ends_with('/')) {
      if (path.size() > entry.size() && path.starts_with(entry) &&
          path.find('/', entry.size()) == std::string_view::npos)
        return true;
    } else if (path == entry) {
      return true;
    }
  }
  return false;
}

bool is_request_file_path(std::string_view path) {
  return unit_path_inside(path, {"/tmp/", "/var/tmp/"});
}

}  // namespace zept
