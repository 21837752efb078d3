// A unit root for the trigger tests of one test program: the root is fixed
// per process, so each test empties /var/config and /var/run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "process_unit_root.h"
#include "test_support.h"
#include "trigger_records.h"

namespace zept::msgcore::triggers_test {

using zept::test::host;
inline std::string read(const std::string& unit_path) { return zept::test::read_unit(unit_path); }
inline void write(const std::string& unit_path, const std::string& content) {
  zept::test::write_unit(unit_path, content);
}
inline bool exists(const std::string& unit_path) { return zept::test::unit_exists(unit_path); }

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

class TriggerTest : public zept::test::UnitRootTest {
 protected:
  TriggerTest() : UnitRootTest({"/var/config", "/var/run"}) {}
};

}  // namespace zept::msgcore::triggers_test
