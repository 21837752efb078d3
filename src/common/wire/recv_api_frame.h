// The polling receive interface: a client's request to rxvault on
// /var/run/SQL_RECVAPI (sent from /var/run/SQL_RECVAPI_TEMP) and the answers
// rxvault sends back there.
//
// Request, one text datagram of at most kRecvApiRequestMaxBytes:
//   [ "tcp^|^" | "http^|^" ] "querycount" ^|^ number ^|^ date from ^|^ date to
//                                         ^|^ time from ^|^ time to ^|^ text
//   [ "tcp^|^" | "http^|^" ] "recvmsg" ^|^ maximum ^|^ (the six filter fields)
// The prefix sets the presentation (line form or XML form) for this and later
// requests. Past the request word any run of '^' and '|' separates and empty
// fields do not exist, so "no condition" travels as "Nil" and a value cannot
// hold either character.
//
// Answer, per part: an 8-byte header of two signed 32-bit big-endian
// integers (status, length), then the text in a datagram of its own.
// Status 2: more parts follow; status 3: the last (or only) part.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zept {

inline constexpr size_t kRecvApiRequestMaxBytes = 512;
inline constexpr int32_t kRecvApiAnswerPartial = 2;
inline constexpr int32_t kRecvApiAnswerLast = 3;
inline constexpr std::string_view kRecvApiNil = "Nil";

enum class RecvApiPresentation { line = 0, xml = 1 };

// Each field none for "Nil": no condition.
struct RecvApiFilter {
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
  std::optional<RecvApiPresentation> presentation;  // none: no prefix
  std::optional<int64_t> maximum;                   // recvmsg only; none for "Nil"
  RecvApiFilter filter;
};

// An empty filter value is sent as "Nil".
std::string encode_recv_api_request(const RecvApiRequest& request);

// Reads a request up to its NUL. None for an unknown prefix or request
// word, too few fields, or a maximum that is neither "Nil" nor digits within
// 32 bits.
std::optional<RecvApiRequest> decode_recv_api_request(std::string_view bytes);

// The two datagrams of one answer part; the header's length counts the text
// without the NUL that `nul_terminated` adds to the text datagram.
struct RecvApiAnswerDatagrams {
  std::string header;
  std::string text;
};
RecvApiAnswerDatagrams encode_recv_api_answer(int32_t status, std::string_view text,
                                              bool nul_terminated);

struct RecvApiAnswerHeader {
  int32_t status = 0;
  int32_t length = 0;
};
// None unless the datagram is exactly the 8 bytes of a header.
std::optional<RecvApiAnswerHeader> decode_recv_api_answer_header(std::string_view bytes);

}  // namespace zept
