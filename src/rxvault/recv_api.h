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

namespace zept::rxvault {

inline constexpr const char* kRecvApiPath = "/var/run/SQL_RECVAPI";
inline constexpr const char* kRecvApiReplyPath = "/var/run/SQL_RECVAPI_TEMP";
inline constexpr size_t kRecvApiRequestLimit = 512;
inline constexpr size_t kAnswerSplitLimit = 4095;
inline constexpr size_t kAnswerBufferLimit = 5120;
inline constexpr int kAnswerPartial = 2;
inline constexpr int kAnswerLast = 3;

enum class Presentation { line = 0, xml = 1 };

// A filter value of "Nil" is no condition (none here).
struct RecvFilter {
  std::optional<std::string> number;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  std::optional<std::string> time_from;
  std::optional<std::string> time_to;
  std::optional<std::string> text;
};

struct RecvApiRequest {
  enum class Kind { querycount, recvmsg };
  Kind kind = Kind::querycount;
  std::optional<Presentation> presentation;  // set by a "tcp^|^" or "http^|^" prefix
  std::optional<int64_t> maximum;            // recvmsg only; none for "Nil"
  RecvFilter filter;
};

// Parses a request; none for an unknown request, too few fields or a
// maximum that is neither digits nor "Nil".
std::optional<RecvApiRequest> parse_recvapi_request(std::string_view text);

// The text as the XML form carries it: white space and the characters
// "$&+,/:;=?@<>#%{}|[]\^~` and the double quote as %XX.
std::string xml_encode(std::string_view text);

// The answer header with its fixed-position values.
std::string answer_header(Presentation form, bool response_end, bool unread_available, int count);

// Today's date in the inbox's form "yy/mm/dd" (local time).
std::string inbox_today();

// One answer datagram pair to send: status and text (`with_nul` adds the
// terminator to the text datagram). False when it could not be sent.
using AnswerSender = std::function<bool(int status, std::string_view text, bool with_nul)>;

class RecvApi {
 public:
  explicit RecvApi(Database& inbox) : db_(inbox) {}

  // Handles one request datagram text; unknown requests are ignored.
  void handle(std::string_view text, const AnswerSender& send);

  // `unread_count`: unread rows matching the filter; "today" stands for a
  // date-to of Nil.
  int64_t unread_count(const RecvFilter& filter, const std::string& today);

  // `read_inbox`: sends the matching unread rows (at most `maximum`) in
  // answers of at most about 4095 characters, marking read exactly the rows
  // of every answer that was sent. Returns the number of rows sent.
  int read_inbox(const RecvFilter& filter, std::optional<int64_t> maximum, const std::string& today,
                 const AnswerSender& send);

  Presentation presentation() const { return presentation_; }
  // The own number of a modem's SIM as the answers show it (tests set it).
  void set_own_number_reader(std::function<std::string(int modem_number)> reader) {
    own_number_ = std::move(reader);
  }

 private:
  struct Row {
    int64_t rowid = 0;
    std::string modem, number, date, time, text, enc_type;
  };
  std::vector<Row> select_unread(const RecvFilter& filter, std::optional<int64_t> maximum,
                                 const std::string& today);
  std::string entry_text(const Row& row, int index, std::map<std::string, std::string>& owns);
  bool mark_read(const std::vector<int64_t>& rowids);

  Database& db_;
  Presentation presentation_ = Presentation::line;
  std::function<std::string(int)> own_number_;
};

// The `sim_number` of /var/config/mdm<modem-1>_initstrings; "" when missing.
std::string read_own_number(int modem_number);

}  // namespace zept::rxvault
