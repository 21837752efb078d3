// The inbox database /var/Inbox/Inbox.db: one row per received message in
// the table "inbox". Every value is a bound parameter.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "inbox_record.h"
#include "sqlite_db.h"
#include "wire/inbox_page_request.h"

namespace zept::rxvault {

inline constexpr const char* kInboxDbPath = "/var/Inbox/Inbox.db";
inline constexpr const char* kInboxTempDbPath = "/var/Inbox/Inbox_temp.db";
inline constexpr const char* kInboxTable = "inbox";

// The table as the stores and pages know it; its column count is read back
// from this text, so it stays exactly as it is.
inline constexpr const char* kInboxCreateFormat =
    "create table %s (modem_index INTEGER, number varchar(60),iDate datetime, iTime datetime, "
    "sms_txt varchar(281), status varchar(4),enc_type INTEGER)";

inline constexpr int kInboxColumns = 7;
inline constexpr int kBusyTimeoutMs = 1000;

// The values an older table's rows get for the columns they lack.
extern const char* const kInboxColumnDefaults[kInboxColumns];

// The inbox's size limits on the database file, in bytes.
struct InboxLimits {
  long first_trim = 614400;
  long second_trim = 307200;
};

// The number of columns of a CREATE TABLE text: the commas after its first
// "(" plus one; 0 without "(".
int count_create_columns(const std::string& create_text);

// The CREATE TABLE text of the inbox table.
std::string inbox_create_statement();

class InboxStore {
 public:
  explicit InboxStore(InboxLimits limits = {}, int modem_count = 1);

  // Opens the database, creating the table in a new one and converting a
  // table of six columns or fewer. SQLITE_OK, or the open failure (with
  // `error` set). `converted` tells whether the file was rewritten.
  int open(std::string& error, bool& converted);
  void close() { db_.close(); }
  Database& database() { return db_; }

  // How long a statement waits for a lock another reader holds (the flash
  // backup, a person looking at the file) before it fails.
  void set_busy_timeout(int milliseconds);

  // The first and second trims when the file has reached its limit. True
  // when rows were deleted.
  bool trim_if_too_large();

  // 1 when the same message is stored, 0 when not, -1 when the query failed.
  int message_exists(const InboxMessage& message);

  // Inserts the row with the given status ("0" unread, "1" handed on).
  bool insert(const InboxMessage& message, const char* status);

  // Rows of the 1-based modem; -1 when the query failed. Counted once and
  // then kept up to date by this store, the table's only writer.
  int64_t count_for_modem(int modem_number);
  int64_t count_all();
  // The kept counts are counted again at the next use (after a failed
  // transaction).
  void forget_counts() { modem_rows_known_ = false; }

  // The page of at most kInboxPageRows rows of the modem from the 1-based
  // position `start`, newest first.
  std::vector<InboxPageRow> page(int modem_number, int64_t start);

  // Deletes every row of the modem and compacts the file.
  bool clear(int modem_number);

  long file_size() const;
  const InboxLimits& limits() const { return limits_; }

 private:
  int convert_old_table(int old_columns);
  bool delete_oldest(int64_t count);
  void vacuum();
  void ensure_index();
  bool load_modem_rows();

  Database db_;
  std::map<int64_t, int64_t> modem_rows_;
  bool modem_rows_known_ = false;
  InboxLimits limits_;
  int modem_count_;
};

}  // namespace zept::rxvault
