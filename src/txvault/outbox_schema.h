// The outbox table and the fixed files around it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace zept::txvault {

inline constexpr std::string_view kOutboxDatabase = "/var/Outbox/Outbox.db";
inline constexpr std::string_view kOutboxTempDatabase = "/var/Outbox/Outbox_temp.db";
inline constexpr std::string_view kOutboxTable = "outbox";
inline constexpr std::string_view kCountFile = "/var/run/outbox_count";
inline constexpr std::string_view kAdminUser = "admin";

// The columns of the current layout in table order, with the value a row
// copied from an older layout takes when it lacks the column.
struct OutboxColumn {
  const char* name;
  const char* type;
  const char* default_value;
};

inline constexpr int kOutboxColumnCount = 7;
// sms_to is declared text: a recipient such as +447700900001 or 0044... must
// keep its '+' and leading zeros, which a numeric column would strip.
inline constexpr OutboxColumn kOutboxColumns[kOutboxColumnCount] = {
    {"msgid", "INTEGER", "0"},
    {"user", "varchar(51)", "admin"},
    {"sms_to", "text", "none"},
    {"sms_txt", "varchar(1400)", "none"},
    {"d_time", "datetime", "01/01/2008:00:00:00"},
    {"hdled", "varchar(18)", "Local"},
    {"enc_type", "INTEGER", "0"},
};
inline constexpr int kSmsToColumn = 2;

// "create table <table> (msgid INTEGER,user varchar(51),...,enc_type INTEGER )".
std::string outbox_create_sql(std::string_view table);

// The store time of a row: "yyyy/mm/dd:hh:mm:ss" in local time; it sorts
// chronologically as text.
std::string format_d_time(const std::tm& local);
std::string current_d_time();

// The "hdled" label of a handler code: "Local", "Slave1".."Slave4" or
// "Multiple Slaves".
std::string handler_label(int32_t handler);

// Message texts of 1 to 5120 characters are stored.
inline constexpr size_t kMaxTextLength = 5120;

}  // namespace zept::txvault
