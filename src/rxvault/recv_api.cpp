/*
 * Answers polling clients from the inbox table: it either counts the unread rows that match a
 * filter or sends them and marks them read. handle() decodes the request, settles the presentation
 * and passes the work on. read_inbox() selects the rows, formats each with entry_text() and packs
 * them into answers split by size. Row ids are collected as their answers go out, and only then
 * are those rows marked read, in one transaction, so an answer that could not be sent leaves its
 * rows unread for a later request.
 */
#include "recv_api.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "diagnostics.h"
#include "parsing.h"
#include "whole_number.h"

namespace zept::rxvault {
namespace {

constexpr const char* kSource = "rxvault";
constexpr std::string_view kEncodedSet = "\"$&+,/:;=?@ <>#%{}|[]\\^~`";
constexpr const char* kProduct = "Telvora Zept/1.41";
constexpr const char* kNilTimeTo = "23:59:00";
// These allowances stand for an entry's fixed text in the split estimate of read_inbox(); the
// check against kAnswerBufferLimit uses the entry's real size instead.
constexpr size_t kXmlEntryAllowance = 205;
constexpr size_t kLineEntryAllowance = 20;

const char* encoding_flag(const std::string& enc_type) {
  if (enc_type.empty() || enc_type == "0") return "ASCII";
  if (enc_type == "1") return "Extended ASCII";
  if (enc_type == "2") return "Unicode";
  // An unknown class gives an empty flag, so the entry keeps its field but with no value in it.
  return "";
}

// The filter's statement is fixed: a Nil field binds NULL and drops its
// condition, so no request text ever becomes part of SQL.
constexpr const char* kFilterCondition =
    " where status='0' and (?1 is null or number=?1) and (?2 is null or iDate>=?2) and "
    "iDate<=?3 and (?4 is null or iTime>=?4) and iTime<=?5 and (?6 is null or sms_txt=?6)";

// An absent value becomes NULL, which switches its condition off, while a present but empty string
// is still compared.
SqlValue bound(const std::optional<std::string>& value) {
  if (!value) return nullptr;
  return std::string_view(*value);
}

}  // namespace

// Works byte by byte, so "a b&" becomes "a%20b%26", and a percent sign becomes "%25" so that it
// can't be mistaken for an escape. Text can grow to three times its length, which is why
// read_inbox() measures the encoded form.
std::string xml_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // The cast keeps bytes above 127 from turning negative, which isspace() does not allow and
    // "%02X" would print with too many digits.
    unsigned char byte = static_cast<unsigned char>(c);
    if (std::isspace(byte) || kEncodedSet.find(c) != std::string_view::npos) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

std::string answer_header(RecvApiPresentation form, bool response_end, bool unread_available,
                          int count) {
  // Clamping keeps the count at two digits, so the header has the same length whatever its values:
  // 99 characters in the XML form and 35 in the line form. read_inbox() relies on this when it
  // measures a header once.
  if (count < 0) count = 0;
  if (count > 99) count = 99;
  char header[160];
  if (form == RecvApiPresentation::xml)
    std::snprintf(header, sizeof header,
                  "<Response_End>%d</Response_End>\r\n<Unread_Available>%d</Unread_Available>\r\n"
                  "<Msg_Count>%02d</Msg_Count>\r\n",
                  response_end ? 1 : 0, unread_available ? 1 : 0, count);
  else
    std::snprintf(header, sizeof header, "From: %s\r\n%d\r\n%d\r\n%02d\r\n", kProduct,
                  response_end ? 1 : 0, unread_available ? 1 : 0, count);
  return header;
}

std::string inbox_today() {
  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  char date[16];
  // The zero-padded year, month and day order makes the text comparison with iDate follow the
  // calendar within a century.
  std::strftime(date, sizeof date, "%y/%m/%d", &local);
  return date;
}

std::string read_own_number(int modem_number) {
  // Modems count from 1 but their files from 0: modem 1 reads mdm0_initstrings and modem 8 reads
  // mdm7_initstrings.
  if (modem_number < 1 || modem_number > 8) return "";
  char path[64];
  std::snprintf(path, sizeof path, "/var/config/mdm%d_initstrings", modem_number - 1);
  std::string value;
  if (get_config_value(path, "sim_number", value) != 0) return "";
  return value;
}

void RecvApi::handle(std::string_view datagram, const AnswerSender& send) {
  std::optional<RecvApiRequest> request = decode_recv_api_request(datagram);
  if (!request) {
    debug_log(kSource, "process_request", "Unknown receive interface request ignored.");
    return;
  }
  // The presentation outlasts the request: one that names none gets the form set by an earlier
  // request, or the line form if there was none.
  if (request->presentation) presentation_ = *request->presentation;
  std::string today = inbox_today();
  if (request->kind == RecvApiRequest::Kind::querycount) {
    std::string answer = "Count:" + std::to_string(unread_count(request->filter, today));
    send(kRecvApiAnswerLast, answer, true);
  } else {
    read_inbox(request->filter, request->maximum, today, send);
  }
}

// Date and time limits apply separately, so a time range of 08:00 to 10:00 over two days matches
// those hours on both days, not one continuous span. After an SQL error that comes before the row
// is read, the count is 0.
int64_t RecvApi::unread_count(const RecvApiFilter& filter, const std::string& today) {
  std::string date_to = filter.date_to.value_or(today);
  // These copies must outlive the query because it is given views into them.
  std::string time_to = filter.time_to.value_or(kNilTimeTo);
  int64_t count = 0;
  int rc = db_.run(std::string("select count(*) from inbox") + kFilterCondition,
                   {bound(filter.number), bound(filter.date_from), std::string_view(date_to),
                    bound(filter.time_from), std::string_view(time_to), bound(filter.text)},
                   [&](Statement& row) {
                     count = row.column_int(0);
                     // Returning false ends the query after its single row; select_unread()
                     // returns true to go on to the next.
                     return false;
                   });
  if (rc != SQLITE_OK) print_sql_error(kSource, __LINE__, "unread_count", db_.error_message());
  return count;
}

std::vector<RecvApi::Row> RecvApi::select_unread(const RecvApiFilter& filter,
                                                 std::optional<int64_t> maximum,
                                                 const std::string& today) {
  std::string date_to = filter.date_to.value_or(today);
  std::string time_to = filter.time_to.value_or(kNilTimeTo);
  std::vector<Row> rows;
  int rc = db_.run(
      std::string("select rowid, modem_index, number, iDate, iTime, sms_txt, enc_type from inbox") +
          kFilterCondition + " order by rowid limit ?7",
      {bound(filter.number), bound(filter.date_from), std::string_view(date_to),
       bound(filter.time_from), std::string_view(time_to), bound(filter.text),
       int64_t{maximum.value_or(-1)}},
      [&](Statement& statement) {
        Row row;
        row.rowid = statement.column_int(0);
        row.modem = statement.column_text(1);
        row.number = statement.column_text(2);
        row.date = statement.column_text(3);
        row.time = statement.column_text(4);
        row.text = statement.column_text(5);
        row.enc_type = statement.column_text(6);
        rows.push_back(std::move(row));
        return true;
      });
  if (rc != SQLITE_OK) print_sql_error(kSource, __LINE__, "read_inbox", db_.error_message());
  return rows;
}

std::string RecvApi::entry_text(const Row& row, int index,
                                std::map<std::string, std::string>& owns) {
  // owns holds each modem's own number for the length of one read_inbox() call, so many rows from
  // one modem cost a single lookup.
  auto known = owns.find(row.modem);
  if (known == owns.end()) {
    // Zero is outside the range read_own_number() accepts, so a modem field that leaves it at 0
    // gets an empty own number.
    int modem_number = 0;
    parse_whole_number(row.modem, modem_number);
    std::string own = own_number_ ? own_number_(modem_number) : read_own_number(modem_number);
    known = owns.emplace(row.modem, own).first;
  }
  std::string n = std::to_string(index);
  std::string entry;
  if (presentation_ == RecvApiPresentation::xml) {
    entry.append("<MessageNotification>\r\n<Message_Index>")
        .append(n)
        .append("</Message_Index>\r\n");
    entry.append("<ModemNumber>").append(row.modem).append(":").append(known->second);
    entry.append("</ModemNumber>\r\n<SenderNumber>").append(row.number);
    entry.append("</SenderNumber>\r\n<Date>").append(row.date).append("</Date>\r\n<Time>");
    entry.append(row.time).append("</Time>\r\n<EncodingFlag>").append(encoding_flag(row.enc_type));
    entry.append("</EncodingFlag>\r\n<Message>").append(xml_encode(row.text));
    entry.append("</Message>\r\n</MessageNotification>\r\n");
  } else {
    entry.append("Msg_index_").append(n).append("\r\n");
    entry.append(row.number).append("\r\n").append(row.date).append("\r\n");
    entry.append(row.time).append("\r\n").append(encoding_flag(row.enc_type)).append("\r\n");
    entry.append(row.text).append("\r\n");
  }
  return entry;
}

// Marks all the rows or none: any failed step leads to a rollback, and the rows stay unread and
// may be sent again.
bool RecvApi::mark_read(const std::vector<int64_t>& rowids) {
  if (rowids.empty()) return true;
  db_.exec("begin");
  Statement update = db_.prepare("update inbox set status='1' where rowid=?");
  bool ok = update.valid();
  for (size_t i = 0; ok && i < rowids.size(); ++i) {
    ok = update.bind(1, rowids[i]) == SQLITE_OK && update.step() == SQLITE_DONE;
    // A stepped statement must be reset before it can take the next row id.
    update.reset();
  }
  // Lets go of the prepared statement before the transaction is committed or rolled back.
  update = Statement();
  if (!ok || db_.exec("commit") != SQLITE_OK) {
    print_sql_error(kSource, __LINE__, "read_inbox", db_.error_message());
    db_.exec("rollback");
    return false;
  }
  return true;
}

int RecvApi::read_inbox(const RecvApiFilter& filter, std::optional<int64_t> maximum,
                        const std::string& today, const AnswerSender& send) {
  std::vector<Row> rows = select_unread(filter, maximum, today);
  std::map<std::string, std::string> owns;
  size_t allowance =
      presentation_ == RecvApiPresentation::xml ? kXmlEntryAllowance : kLineEntryAllowance;
  // Used only for its length, which stays the same for the real values filled in later.
  std::string header_now = answer_header(presentation_, false, false, 0);
  std::string entries;
  std::vector<int64_t> in_answer;
  std::vector<int64_t> delivered;
  int sent_rows = 0;
  bool appended_any = false;
  bool abandoned = false;

  // Sends what has been collected and starts an empty answer. A partial answer always reports more
  // unread messages; the last one reports whether this request yielded any. After a failed send
  // the row ids stay out of delivered, so they are not marked read.
  auto flush = [&](bool last) {
    std::string answer = answer_header(presentation_, last, last ? appended_any : true,
                                       static_cast<int>(in_answer.size()));
    answer += entries;
    if (!send(last ? kRecvApiAnswerLast : kRecvApiAnswerPartial, answer, false)) return false;
    delivered.insert(delivered.end(), in_answer.begin(), in_answer.end());
    sent_rows += static_cast<int>(in_answer.size());
    entries.clear();
    in_answer.clear();
    return true;
  };

  for (const Row& row : rows) {
    std::string entry = entry_text(row, static_cast<int>(in_answer.size()) + 1, owns);
    std::string_view shown_text = row.text;
    std::string encoded;
    if (presentation_ == RecvApiPresentation::xml) {
      encoded = xml_encode(row.text);
      shown_text = encoded;
    }
    // Take an XML answer with a 99-character header and 3600 characters of entries. A row with 28
    // characters of number, date and time and 160 of encoded text gives 28 + 160 + 3699 + 205 =
    // 4092, which fits; with 164 of text it gives 4096, over 4095, and the answer is split.
    size_t collected = header_now.size() + entries.size();
    size_t estimate = row.number.size() + row.date.size() + row.time.size() + shown_text.size() +
                      collected + allowance;
    bool over = estimate > kAnswerSplitLimit || collected + entry.size() >= kAnswerBufferLimit;
    // An empty answer is never flushed here, so a row too large for the limits still goes out, in
    // an answer with no other entry.
    if (over && !in_answer.empty()) {
      if (!flush(false)) {
        abandoned = true;  // the client is gone: the rest stays unread
        break;
      }
      // Message numbers restart at 1 in each answer, so the entry built for the previous answer
      // has to be built again.
      entry = entry_text(row, 1, owns);
    }
    entries += entry;
    in_answer.push_back(row.rowid);
    appended_any = true;
  }
  // Runs even when no row matched, because the client still needs the answer that carries the end
  // mark.
  if (!abandoned) flush(true);
  // Only rows that reached the client count as read, all in one transaction.
  mark_read(delivered);
  // Counts the rows sent, even if marking them read failed.
  return sent_rows;
}

}  // namespace zept::rxvault
