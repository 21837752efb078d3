/*
 * Produces the strings the outbox table and its rows are made of: the create statement, the store
 * time and the handler label. The statement is generated from kOutboxColumns, while the insert and
 * page queries of OutboxStore spell out the column names, so a changed column has to be changed in
 * both.
 */
#include "outbox_schema.h"

#include <cstdio>

#include "wire/outbox_record.h"

namespace zept::txvault {

std::string outbox_create_sql(std::string_view table) {
  std::string sql = "create table ";
  sql += table;
  sql += " (";
  for (int i = 0; i < kOutboxColumnCount; ++i) {
    if (i > 0) sql += ',';
    sql += kOutboxColumns[i].name;
    sql += ' ';
    sql += kOutboxColumns[i].type;
  }
  sql += " )";
  return sql;
}

std::string format_d_time(const std::tm& local) {
  char text[64];
  // tm_year counts from 1900 and tm_mon from 0, so 108 and 0 print as 2008/01. The zero padding is
  // what makes text order match time order.
  std::snprintf(text, sizeof text, "%04d/%02d/%02d:%02d:%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

std::string current_d_time() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return format_d_time(local);
}

std::string handler_label(int32_t handler) {
  if (handler == kOutboxHandlerSeveralSlaves) return "Multiple Slaves";
  // Codes outside this range and the several-slaves code fall through to "Local", unknown ones
  // included.
  if (handler >= kOutboxHandlerFirstSlave && handler <= kOutboxHandlerLastSlave)
    return "Slave" + std::to_string(handler);
  return "Local";
}

}  // namespace zept::txvault
