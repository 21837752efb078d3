// A unit root for the rxvault unit tests: ZEPT_ROOT is set once for the test
// program (the unit root is read once per process), and each test starts
// with empty inbox directories.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "inbox_record.h"
#include "sqlite_db.h"
#include "test_support.h"

namespace zept::rxvault::test_root {

// Lives until the very end: the clean-up at exit still needs it.
inline const std::string& root() {
  static const std::string* path = [] {
    std::string base = std::filesystem::temp_directory_path() / "rxvault-unit-XXXXXX";
    char* made = mkdtemp(base.data());
    auto* dir = new std::string(made ? made : "/tmp");
    setenv("ZEPT_ROOT", dir->c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      if (root() != "/tmp") std::filesystem::remove_all(root(), ignored);
    });
    return dir;
  }();
  return *path;
}

inline std::string host(const std::string& unit_path) { return root() + unit_path; }

// Fresh /var/Inbox, /var/run, /var/tmp and /var/config for every test.
class RxvaultRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* dir : {"/var/Inbox", "/var/run", "/var/tmp", "/var/config"}) {
      std::filesystem::remove_all(host(dir));
      std::filesystem::create_directories(host(dir));
    }
  }
};

inline InboxMessage message(std::string sender, std::string date, std::string time,
                            std::string text, int modem = 0, std::string enc = "0") {
  InboxMessage m;
  m.modem = modem;
  m.sender = std::move(sender);
  m.date = std::move(date);
  m.time = std::move(time);
  m.text = std::move(text);
  m.enc_class = std::move(enc);
  return m;
}

// The status column of every row, in table order.
inline std::string statuses(Database& db) {
  std::string out;
  db.run("select status from inbox order by rowid", {}, [&](Statement& row) {
    out += row.column_text(0);
    return true;
  });
  return out;
}

}  // namespace zept::rxvault::test_root
