/*
 * Translates polling requests and answer parts to and from datagrams. Encoder and decoder share
 * the tables of prefixes, request words and filter members, so the order of those members fixes
 * the order of the fields on the wire. A request is read as an optional prefix, a request word,
 * then fields taken by position. An answer part becomes a header with status and length plus a
 * separate text.
 */
#include "wire/recv_api_frame.h"

#include <array>
#include <vector>

#include "big_endian.h"
#include "datagram.h"
#include "fields.h"
#include "whole_number.h"

namespace zept {
namespace {

struct PresentationPrefix {
  std::string_view text;
  RecvApiPresentation presentation;
};
// Each prefix includes its delimiter, so removing it leaves the request word at the front.
constexpr std::array<PresentationPrefix, 2> kPrefixes{{
    {"tcp^|^", RecvApiPresentation::line},
    {"http^|^", RecvApiPresentation::xml},
}};

struct RequestWord {
  std::string_view text;
  RecvApiRequest::Kind kind;
  // The decoder relies on this minimum when it indexes the split fields, so it must grow with the
  // filter table.
  size_t fields;  // the maximum (recvmsg) and the six filter fields
};
constexpr std::array<RequestWord, 2> kRequests{{
    {"querycount", RecvApiRequest::Kind::querycount, 6},
    {"recvmsg", RecvApiRequest::Kind::recvmsg, 7},
}};

// The filter fields in request order.
constexpr std::array<std::optional<std::string> RecvApiFilter::*, 6> kFilterFields{
    &RecvApiFilter::number,    &RecvApiFilter::date_from, &RecvApiFilter::date_to,
    &RecvApiFilter::time_from, &RecvApiFilter::time_to,   &RecvApiFilter::text};

// Splits at runs of '^' and '|'; empty fields do not exist.
std::vector<std::string_view> split_request_fields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == '^' || text[i] == '|')) ++i;
    size_t start = i;
    while (i < text.size() && text[i] != '^' && text[i] != '|') ++i;
    // Separators at the end leave `i` equal to `start`, and no empty field is added: "a^||b^|^"
    // gives "a" and "b".
    if (i > start) fields.push_back(text.substr(start, i - start));
  }
  return fields;
}

std::optional<std::string> filter_value(std::string_view field) {
  if (field == kRecvApiNil) return std::nullopt;
  return std::string(field);
}

// An empty value is sent like an absent one, because the splitter would drop an empty field and
// shift those after it.
std::string field_text(const std::optional<std::string>& value) {
  return value && !value->empty() ? *value : std::string(kRecvApiNil);
}

}  // namespace

std::string encode_recv_api_request(const RecvApiRequest& request) {
  std::string text;
  // Without a presentation no prefix matches and the text starts with the request word.
  for (const PresentationPrefix& prefix : kPrefixes)
    if (request.presentation == prefix.presentation) text = prefix.text;
  for (const RequestWord& word : kRequests)
    if (word.kind == request.kind) text += word.text;
  if (request.kind == RecvApiRequest::Kind::recvmsg) {
    text += kFieldDelimiter;
    text += request.maximum ? std::to_string(*request.maximum) : std::string(kRecvApiNil);
  }
  for (auto field : kFilterFields) {
    text += kFieldDelimiter;
    text += field_text(request.filter.*field);
  }
  return text;
}

std::optional<RecvApiRequest> decode_recv_api_request(std::string_view bytes) {
  std::string_view text = bytes.substr(0, bytes.find('\0'));
  RecvApiRequest request;
  for (const PresentationPrefix& prefix : kPrefixes) {
    // When neither prefix fits, the text stays as it is; an unknown prefix then fails the search
    // for the request word.
    if (text.starts_with(prefix.text)) {
      request.presentation = prefix.presentation;
      text.remove_prefix(prefix.text.size());
      break;
    }
  }
  const RequestWord* word = nullptr;
  for (const RequestWord& candidate : kRequests) {
    // The delimiter right after the word must be exact, so a longer word that merely begins like a
    // known one is refused. Looser runs of separators are accepted only further on.
    if (text.starts_with(candidate.text) &&
        text.substr(candidate.text.size()).starts_with(kFieldDelimiter)) {
      word = &candidate;
      break;
    }
  }
  if (!word) return std::nullopt;
  request.kind = word->kind;
  std::vector<std::string_view> fields =
      split_request_fields(text.substr(word->text.size() + kFieldDelimiter.size()));
  // Surplus fields pass and are ignored; too few would make the indexing below run past the end.
  if (fields.size() < word->fields) return std::nullopt;
  size_t next = 0;
  if (request.kind == RecvApiRequest::Kind::recvmsg) {
    std::string_view maximum = fields[next++];
    if (maximum != kRecvApiNil) {
      // Parsed as 32 bits first and widened to the 64-bit member afterwards, which keeps the
      // accepted range that of the smaller type.
      uint32_t count = 0;
      if (!parse_whole_number(maximum, count)) return std::nullopt;
      request.maximum = count;
    }
  }
  // `next` is 1 here for recvmsg and 0 for querycount, so the six filter fields end exactly at the
  // required count.
  for (auto field : kFilterFields) request.filter.*field = filter_value(fields[next++]);
  return request;
}

RecvApiAnswerDatagrams encode_recv_api_answer(int32_t status, std::string_view text,
                                              bool nul_terminated) {
  // The text "abc" gets length 3 in the header even when its datagram has 4 bytes with the NUL.
  return {encode_int_pair(status, static_cast<int32_t>(text.size())),
          nul_terminated ? with_nul(text) : std::string(text)};
}

std::optional<RecvApiAnswerHeader> decode_recv_api_answer_header(std::string_view bytes) {
  RecvApiAnswerHeader header;
  if (!decode_int_pair(bytes, header.status, header.length)) return std::nullopt;
  return header;
}

}  // namespace zept
