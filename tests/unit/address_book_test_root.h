// A unit root shared by the address-book tests of one test program: the
// root is fixed per process, so each test empties it and resets the store.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "address_book.h"

namespace zept::msgcore::test_root {

// The host directory standing for the unit root.
const std::string& path();
// Host path of a unit path.
std::string host(const std::string& unit_path);
std::string read(const std::string& unit_path);
void write(const std::string& unit_path, const std::string& content);
bool exists(const std::string& unit_path);
// Empties the unit directories the store uses and resets the store to an
// empty name-mode book.
void reset();

}  // namespace zept::msgcore::test_root

// Fixture for every address-book test.
class AddressBookTest : public ::testing::Test {
 protected:
  void SetUp() override { zept::msgcore::test_root::reset(); }
  zept::msgcore::AddressBook& book() { return zept::msgcore::address_book(); }
};
