// A unit root for the txvault unit tests: ZEPT_ROOT is set before anything
// reads it, and each test starts with an empty outbox, /var/tmp and /var/run.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "wire/outbox_page.h"
#include "wire/outbox_record.h"
#include "outbox_schema.h"
#include "outbox_store.h"
#include "sqlite_db.h"
#include "process_unit_root.h"
#include "test_support.h"
#include "unit_path.h"

namespace txvault_test {

inline const std::string& root() { return zept::test::process_root(); }
using zept::test::host;

class TxvaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    fs::remove_all(host("/var"));
    zept::test::fresh_unit_dirs(
        {"/var/Outbox", "/var/tmp", "/var/run", "/var/config", "/var/log", "/bin", "/dev", "/tmp"});
    ASSERT_EQ(zept::unit_root(), root());
    // The platform's flash tool, recording its calls.
    zept::test::write_file(host("/bin/flash"),
                           "#!/bin/sh\necho \"$*\" >>\"" + host("/var/log/flash.log") + "\"\n");
    fs::permissions(host("/bin/flash"), fs::perms::owner_all);
  }

  static std::string flash_log() {
    return zept::test::path_exists(host("/var/log/flash.log"))
               ? zept::test::read_file(host("/var/log/flash.log"))
               : "";
  }

  static std::string count_file() { return zept::test::read_file(host("/var/run/outbox_count")); }

  // Every row of the outbox table, oldest insert first, as page rows.
  static std::vector<zept::OutboxPageRow> all_rows(zept::Database& db) {
    std::vector<zept::OutboxPageRow> rows;
    db.run("select msgid,user,sms_to,sms_txt,d_time,hdled,enc_type from outbox order by rowid", {},
           [&](zept::Statement& row) {
             rows.push_back({row.column_text(0), row.column_text(1), row.column_text(2),
                             row.column_text(3), row.column_text(4), row.column_text(5),
                             row.column_text(6)});
             return true;
           });
    return rows;
  }
};

// A record as msgcore writes it.
inline zept::OutboxRecord record(std::string recipients, std::string text, std::string user,
                                 uint32_t msgid = 0, int32_t handler = 0, int32_t enc_type = 0) {
  zept::OutboxRecord r;
  r.recipients = std::move(recipients);
  r.text = std::move(text);
  r.user = std::move(user);
  r.msgid = msgid;
  r.handler = handler;
  r.enc_type = enc_type;
  return r;
}

}  // namespace txvault_test
