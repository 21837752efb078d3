// The polling receive interface on /var/run/SQL_RECVAPI: "querycount" counts
// the unread messages that match a filter, "recvmsg" fetches them (and marks
// them read), in the XML form (HTTP applications) or the line form (raw TCP).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite_db.h"
#include "wire/recv_api_frame.h"

namespace zept::rxvault {

inline constexpr size_t kAnswerSplitLimit = 4095;
inline constexpr size_t kAnswerBufferLimit = 5120;

// The text as the XML form carries it: white space and the characters
// "$&+,/:;=?@<>#%{}|[]\^~` and the double quote as %XX.
std::string xml_encode(std::string_view text);

// The answer header with its fixed-position values.
std::string answer_header(RecvApiPresentation form, bool response_end, bool unread_available,
                          int count);

// Today's date in the inbox's form "yy/mm/dd" (local time).
std::string inbox_today();

// One answer part to send (wire/recv_api_frame.h): status and text
// (`nul_terminated` adds the terminator to the text datagram). False when it
// could not be sent.
using AnswerSender =
    std::function<bool(int32_t status, std::string_view text, bool nul_terminated)>;

class RecvApi {
 public:
  explicit RecvApi(Database& inbox) : db_(inbox) {}

  // Handles one request datagram; unknown requests are ignored.
  void handle(std::string_view datagram, const AnswerSender& send);

  // `unread_count`: unread rows matching the filter; "today" stands for a
  // date-to of Nil.
  int64_t unread_count(const RecvApiFilter& filter, const std::string& today);

  // `read_inbox`: sends the matching unread rows (at most `maximum`) in
  // answers of at most about 4095 characters, marking read exactly the rows
  // of every answer that was sent. Returns the number of rows sent.
  int read_inbox(const RecvApiFilter& filter, std::optional<int64_t> maximum,
                 const std::string& today, const AnswerSender& send);

  RecvApiPresentation presentation() const { return presentation_; }
  // The own number of a modem's SIM as the answers show it (tests set it).
  void set_own_number_reader(std::function<std::string(int modem_number)> reader) {
    own_number_ = std::move(reader);
  }

 private:
  struct Row {
    int64_t rowid = 0;
    std::string modem, number, date, time, text, enc_type;
  };
  std::vector<Row> select_unread(const RecvApiFilter& filter, std::optional<int64_t> maximum,
                                 const std::string& today);
  std::string entry_text(const Row& row, int index, std::map<std::string, std::string>& owns);
  bool mark_read(const std::vector<int64_t>& rowids);

  Database& db_;
  RecvApiPresentation presentation_ = RecvApiPresentation::line;
  std::function<std::string(int)> own_number_;
};

// The `sim_number` of /var/config/mdm<modem-1>_initstrings; "" when missing.
std::string read_own_number(int modem_number);

}  // namespace zept::rxvault
