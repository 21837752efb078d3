// The unit root of a test program that calls the unit's code in its own
// process. unit_path() reads ZEPT_ROOT once per process, so the root is made
// once, before anything reads it, and removed when the program ends; each
// test empties the unit directories it uses (UnitRootTest).
//
// System tests, whose programs run as child processes, take a fresh
// UnitRoot (test_support.h) per test instead.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace zept::test {

// The host directory standing for this process's unit root (made and
// exported as ZEPT_ROOT on first use).
const std::string& process_root();

// Host path of a unit path in that root.
std::string host(const std::string& unit_path);
std::string read_unit(const std::string& unit_path);
void write_unit(const std::string& unit_path, const std::string& content);
bool unit_exists(const std::string& unit_path);

// Removes each unit directory with everything in it and makes it afresh.
void fresh_unit_dirs(const std::vector<const char*>& unit_dirs);

// A test that starts with the given unit directories empty.
class UnitRootTest : public ::testing::Test {
 protected:
  explicit UnitRootTest(std::initializer_list<const char*> unit_dirs) : unit_dirs_(unit_dirs) {}
  void SetUp() override { fresh_unit_dirs(unit_dirs_); }

 private:
  std::vector<const char*> unit_dirs_;
};

}  // namespace zept::test
