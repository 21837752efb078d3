// A unit root for the trigger tests of one test program: the root is fixed
// per process, so each test empties /var/config and /var/run.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"
#include "trigger_records.h"

namespace zept::msgcore::triggers_test {

inline const std::string& root() {
  static zept::test::TempDir dir;
  static bool exported = [] {
    setenv("ZEPT_ROOT", dir.path().c_str(), 1);
    return true;
  }();
  (void)exported;
  return dir.path();
}

inline std::string host(const std::string& unit_path) { return root() + unit_path; }
inline std::string read(const std::string& unit_path) {
  return zept::test::read_file(host(unit_path));
}
inline void write(const std::string& unit_path, const std::string& content) {
  zept::test::write_file(host(unit_path), content);
}
inline bool exists(const std::string& unit_path) {
  return std::filesystem::exists(host(unit_path));
}

// A table file of records, each given as its fields.
inline std::string table(const std::vector<std::vector<std::string>>& records) {
  return trigger_records::frame_field_records(records);
}

// The records of a table file, each as its fields.
inline std::vector<std::vector<std::string>> records_of(const std::string& unit_path) {
  std::vector<std::vector<std::string>> out;
  for (const std::string& record : trigger_records::parse_records(read(unit_path)))
    out.push_back(trigger_records::split_fields(record));
  return out;
}

class TriggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"/var/config", "/var/run"}) {
      std::filesystem::remove_all(host(dir));
      std::filesystem::create_directories(host(dir));
    }
  }
};

}  // namespace zept::msgcore::triggers_test
