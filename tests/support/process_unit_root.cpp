/*
 * Gives a test process one temporary directory as its unit root, made on first use and deleted at
 * exit, and helpers that prefix unit paths with it. The helpers go through process_root(), so
 * whichever runs first creates the directory and sets ZEPT_ROOT.
 */
#include "process_unit_root.h"

#include <stdlib.h>

#include <filesystem>

#include "test_support.h"

namespace zept::test {

namespace fs = std::filesystem;

const std::string& process_root() {
  // Never destroyed: clean-ups at exit may still ask for it.
  static const std::string* root = [] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zept-unit-XXXXXX";
    // mkdtemp() fills in the X's inside pattern and returns a pointer into it, so the name is
    // copied before pattern goes away.
    const char* made = mkdtemp(pattern.data());
    auto* path = new std::string(made ? made : "");
    if (path->empty()) {
      ADD_FAILURE() << "cannot make the unit root";
      return path;
    }
    setenv("ZEPT_ROOT", path->c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(process_root(), ignored);
    });
    return path;
  }();
  return *root;
}

std::string host(const std::string& unit_path) { return process_root() + unit_path; }
std::string read_unit(const std::string& unit_path) { return read_file(host(unit_path)); }
void write_unit(const std::string& unit_path, const std::string& content) {
  write_file(host(unit_path), content);
}
bool unit_exists(const std::string& unit_path) { return fs::exists(host(unit_path)); }

void fresh_unit_dirs(const std::vector<const char*>& unit_dirs) {
  for (const char* dir : unit_dirs) {
    std::error_code ignored;
    // A directory that does not exist yet is no error here.
    fs::remove_all(host(dir), ignored);
    fs::create_directories(host(dir));
  }
}

}  // namespace zept::test
