// A unit root for the rxvault unit tests: ZEPT_ROOT is set once for the test
// program (the unit root is read once per process), and each test starts
// with empty inbox directories.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "inbox_record.h"
#include "sqlite_db.h"
#include "process_unit_root.h"
#include "test_support.h"

namespace zept::rxvault::test_root {

inline const std::string& root() { return zept::test::process_root(); }
using zept::test::host;

// Fresh /var/Inbox, /var/run, /var/tmp and /var/config for every test.
class RxvaultRootTest : public zept::test::UnitRootTest {
 protected:
  RxvaultRootTest() : UnitRootTest({"/var/Inbox", "/var/run", "/var/tmp", "/var/config"}) {}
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
