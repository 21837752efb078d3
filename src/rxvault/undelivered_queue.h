// /var/Inbox/Undelivered.db: the messages waiting for push delivery, in the
// table "undelivered" (msg_key grows with every insertion).
#pragma once

#include <cstdint>

#include <vector>

#include "inbox_record.h"
#include "post_body.h"
#include "sqlite_db.h"
#include "wire/push_handover.h"

namespace zept::rxvault {

inline constexpr const char* kUndeliveredDbPath = "/var/Inbox/Undelivered.db";
inline constexpr const char* kUndeliveredCreateFormat =
    "create table %s (msg_key INTEGER PRIMARY KEY, modem_index INTEGER, number varchar(60),iDate "
    "datetime, iTime datetime, sms_txt varchar(281), status varchar(4),enc_type INTEGER)";

class UndeliveredQueue {
 public:
  explicit UndeliveredQueue(long size_limit = 409600, int modem_count = 1);

  // Opens or creates the database and runs the CREATE TABLE statement (its
  // failure on an existing table is printed and ignored). SQLITE_OK or the
  // open failure.
  int open();
  void close() { db_.close(); }
  Database& database() { return db_; }

  // When the file has reached its limit, deletes the oldest 10 % of the
  // entries and compacts the file.
  void check_size();

  // Queues a message with status "1", unless the same message (modem,
  // sender, date, time and text) is queued already. False when it failed.
  bool insert(const InboxMessage& message);

  int64_t count();

  // The entries in queue order, at most `limit` of them when it is above 0.
  // False when the query failed.
  bool select(int limit, std::vector<QueuedEntry>& rows);

  // Deletes the entries whose keys lie in the range. False when it failed.
  bool delete_range(KeyRange range);

 private:
  Database db_;
  long size_limit_;
  int modem_count_;
};

}  // namespace zept::rxvault
