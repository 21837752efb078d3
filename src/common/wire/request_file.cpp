/*
 * Converts a SendRequest to and from two byte forms: text fields that each end in ")|(", and a
 * binary form with tagged, length-prefixed fields. The text parser consumes one shrinking view,
 * `rest`, so each step relies on the one before having removed its field and the field end. The
 * binary writer and reader both walk kBinaryLayout, which makes its row order the byte order. Both
 * readers return none at the first mismatch, and both leave bytes after the last field unread.
 * split_request_list then breaks a list into items.
 */
#include "wire/request_file.h"

#include <array>
#include <charconv>

#include "big_endian.h"

namespace zept {
namespace {

// One field of the binary form.
enum class FieldKind {
  padded_text,   // a fixed number of bytes, NUL-padded
  integer,       // a 32-bit integer
  counted_text,  // the tag, a 32-bit length, then that many bytes
};

struct FieldDescription {
  FieldKind kind;
  std::string_view tag;  // counted_text only (may be empty)
  size_t size;           // padded_text only
  // A row sets the member pointer its kind uses and leaves the other null, so `kind` has to be
  // checked before either is dereferenced.
  std::string SendRequest::*text;
  int32_t SendRequest::*number;
};

// The binary request layout, in file order.
constexpr std::array<FieldDescription, 6> kBinaryLayout{{
    {FieldKind::padded_text, "", kRequestUserFieldSize, &SendRequest::user, nullptr},
    {FieldKind::integer, "", 0, nullptr, &SendRequest::encoding},
    {FieldKind::counted_text, "", 0, &SendRequest::text, nullptr},
    {FieldKind::counted_text, "NUMBER:", 0, &SendRequest::numbers, nullptr},
    {FieldKind::counted_text, "NAME:", 0, &SendRequest::names, nullptr},
    {FieldKind::counted_text, "GROUP:", 0, &SendRequest::groups, nullptr},
}};

// The three list fields of the text form, in order.
struct TextList {
  std::string_view tag;
  std::string SendRequest::*list;
};
// Row order is both the order written and the order demanded when parsing; a list out of place
// fails its tag check.
constexpr std::array<TextList, 3> kTextLists{{
    {"NUMBER:", &SendRequest::numbers},
    {"NAME:", &SendRequest::names},
    {"GROUP:", &SendRequest::groups},
}};

bool parse_count(std::string_view digits, size_t& out) {
  if (digits.empty()) {
    out = 0;  // an empty length is an empty field
    return true;
  }
  // Nine digits keep the value at 999999999 or below, which also fits the int32_t that the
  // encoding is cast to.
  if (digits.size() > 9) return false;
  size_t value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first non-digit without an error, so "12x" is caught only by comparing
  // `end`. A minus sign is an error in itself, because the type is unsigned.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  out = value;
  return true;
}

// Cuts the text up to the next field end from `rest`.
bool next_field(std::string_view& rest, std::string_view& field) {
  size_t end = rest.find(kRequestFieldEnd);
  if (end == std::string_view::npos) return false;
  field = rest.substr(0, end);
  rest.remove_prefix(end + kRequestFieldEnd.size());
  return true;
}

// Cuts `length` bytes that must be followed by a field end.
bool counted_field(std::string_view& rest, size_t length, std::string_view& field) {
  // The size test has to come first, since substr throws when its start lies past the end. With
  // length 5, "a)|(b)|(" yields the field "a)|(b": the inner mark is skipped because only the one
  // at offset 5 is looked at.
  if (length > rest.size() || rest.substr(length, kRequestFieldEnd.size()) != kRequestFieldEnd)
    return false;
  field = rest.substr(0, length);
  rest.remove_prefix(length + kRequestFieldEnd.size());
  return true;
}

}  // namespace

std::string encode_text_request(const SendRequest& request) {
  std::string out;
  out += request.user;
  out += kRequestFieldEnd;
  out += std::to_string(request.encoding);
  out += kRequestFieldEnd;
  out += std::to_string(request.text.size());
  out += kRequestFieldEnd;
  out += request.text;
  out += kRequestFieldEnd;
  for (const TextList& list : kTextLists) {
    const std::string& items = request.*list.list;
    // Tag, count and items share one field, with a field end only after the items: "a^|^b" is
    // written as "NUMBER:5:a^|^b)|(".
    out += list.tag;
    out += std::to_string(items.size());
    out += ':';
    out += items;
    out += kRequestFieldEnd;
  }
  return out;
}

std::optional<SendRequest> parse_text_request(std::string_view bytes) {
  SendRequest request;
  std::string_view rest = bytes;
  std::string_view field;
  if (!next_field(rest, field)) return std::nullopt;
  // The cut at 49 leaves room for the NUL in the 50-byte user field of the binary form.
  request.user = std::string(field.substr(0, kRequestUserMaxLength));

  if (!next_field(rest, field)) return std::nullopt;
  size_t encoding = 0;
  // parse_count reads an empty string as 0, which suits a length; an encoding must be written out,
  // so an empty one is refused before the call.
  if (field.empty() || !parse_count(field, encoding)) return std::nullopt;
  request.encoding = static_cast<int32_t>(encoding);

  if (!next_field(rest, field)) return std::nullopt;
  size_t text_length = 0;
  if (!parse_count(field, text_length)) return std::nullopt;  // also a negative length
  if (!counted_field(rest, text_length, field)) return std::nullopt;
  request.text = std::string(field);

  for (const TextList& list : kTextLists) {
    if (!rest.starts_with(list.tag)) return std::nullopt;
    rest.remove_prefix(list.tag.size());
    size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    size_t length = 0;
    // With `rest` at "5:a^|^b)|(", the colon is at 1 and the length is 5. Removing colon + 1 bytes
    // puts `rest` on the first item, where counted_field cuts the list.
    if (!parse_count(rest.substr(0, colon), length)) return std::nullopt;
    rest.remove_prefix(colon + 1);
    if (!counted_field(rest, length, field)) return std::nullopt;
    request.*list.list = std::string(field);
  }
  return request;
}

std::string encode_binary_request(const SendRequest& request) {
  std::string out;
  for (const FieldDescription& field : kBinaryLayout) {
    switch (field.kind) {
      case FieldKind::padded_text: {
        std::string padded(field.size, '\0');
        std::string_view text = request.*field.text;
        // The text overwrites as many NULs as it has bytes, at most size - 1, so `padded` keeps
        // its length and its last byte stays NUL. A 60-byte user leaves 49 bytes and one NUL.
        padded.replace(0, std::min(text.size(), field.size - 1), text.substr(0, field.size - 1));
        out += padded;
        break;
      }
      case FieldKind::integer:
        append_be32(out, request.*field.number);
        break;
      case FieldKind::counted_text: {
        const std::string& text = request.*field.text;
        out += field.tag;
        append_be32(out, static_cast<int32_t>(text.size()));
        out += text;
        break;
      }
    }
  }
  return out;
}

std::optional<SendRequest> decode_binary_request(std::string_view bytes) {
  SendRequest request;
  size_t at = 0;
  for (const FieldDescription& field : kBinaryLayout) {
    switch (field.kind) {
      case FieldKind::padded_text: {
        if (bytes.size() - at < field.size) return std::nullopt;
        std::string_view text = bytes.substr(at, field.size);
        // Without a NUL, find gives npos and the whole field is taken, so a user read here can be
        // 50 bytes long, one more than the writer puts in.
        request.*field.text = std::string(text.substr(0, text.find('\0')));
        at += field.size;
        break;
      }
      case FieldKind::integer:
        if (!read_be32(bytes, at, request.*field.number)) return std::nullopt;
        at += 4;
        break;
      case FieldKind::counted_text: {
        if (bytes.substr(at, field.tag.size()) != field.tag) return std::nullopt;
        at += field.tag.size();
        int32_t length = 0;
        if (!read_be32(bytes, at, length)) return std::nullopt;
        at += 4;
        // The sign test comes before the cast, which would turn -1 into a huge size. Comparing
        // with the bytes left, rather than adding `length` to `at`, keeps the sum from
        // overflowing.
        if (length < 0 || static_cast<size_t>(length) > bytes.size() - at) return std::nullopt;
        request.*field.text = std::string(bytes.substr(at, static_cast<size_t>(length)));
        at += static_cast<size_t>(length);
        break;
      }
    }
  }
  return request;
}

// The items are views into the storage behind `list`, which has to outlive them.
std::vector<std::string_view> split_request_list(std::string_view list, bool keep_empty) {
  std::vector<std::string_view> items;
  // The loop ends once nothing follows a separator. With keep_empty, "a^|^^|^b" gives "a", "" and
  // "b", while "a^|^" gives only "a" and an empty list gives no items.
  while (!list.empty()) {
    size_t end = list.find(kRequestItemSeparator);
    std::string_view item = list.substr(0, end);
    if (keep_empty || !item.empty()) items.push_back(item);
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + kRequestItemSeparator.size());
  }
  return items;
}

}  // namespace zept
