// The request file of "send-sms": the text form that the web form handler
// and the interface acceptor write, and the binary form that msgcore
// converts it to in place before expanding the recipients.
//
// Text form: seven fields, each followed by ")|(":
//   user, encoding, text length, text, "NUMBER:<n>:<list>",
//   "NAME:<n>:<list>", "GROUP:<n>:<list>"   (lists: items joined by "^|^")
// Binary form (integers 32-bit big-endian):
//   user (50 bytes, NUL-padded), encoding, L, text (L bytes),
//   "NUMBER:" N list, "NAME:" N list, "GROUP:" N list
// The binary layout is described once (request_file.cpp); its reader and
// writer both walk that description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zept {

inline constexpr std::string_view kRequestFieldEnd = ")|(";
inline constexpr std::string_view kRequestItemSeparator = "^|^";
// What is read of a text request file.
inline constexpr size_t kRequestReadLimit = 5300;
inline constexpr size_t kRequestUserFieldSize = 50;
inline constexpr size_t kRequestUserMaxLength = 49;
// A binary request larger than this is not one of ours.
inline constexpr size_t kBinaryRequestMaxBytes = 64 * 1024;

struct SendRequest {
  std::string user;
  int32_t encoding = 0;
  std::string text;
  std::string numbers;  // the NUMBER list as written ("a^|^b", "__ALL__", ...)
  std::string names;    // the NAME list
  std::string groups;   // the GROUP list
};

// The text form (what the web form handler writes).
std::string encode_text_request(const SendRequest& request);

// Reads the text form. Every length must be a decimal number that matches
// the field it announces (the field is cut by its length, so ")|(" or "^|^"
// inside a text stays part of it); none on any fault. The user is cut to
// 49 characters.
std::optional<SendRequest> parse_text_request(std::string_view bytes);

std::string encode_binary_request(const SendRequest& request);
// None when a tag is wrong, a length is negative or runs past the end.
std::optional<SendRequest> decode_binary_request(std::string_view bytes);

// The items of a list split at "^|^"; empty items are dropped unless kept
// (the NAME list comes in pairs, where an empty item still holds a place).
std::vector<std::string_view> split_request_list(std::string_view list, bool keep_empty = false);

}  // namespace zept
