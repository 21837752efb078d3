/*
 * Turns outbox requests into single text datagrams and back. Each encoder joins a command word,
 * its argument and a closing NUL; the decoder cuts the bytes at the first NUL, picks a branch by
 * the command word and peels the arguments off the front of what remains. The command words carry
 * their own trailing blank, so a bare "clear" with nothing after it matches no branch.
 */
#include "wire/outbox_request.h"

#include "datagram.h"
#include "whole_number.h"

namespace zept {
namespace {

constexpr std::string_view kAddWord = "add ";
constexpr std::string_view kDisplayWord = "display ";
constexpr std::string_view kClearWord = "clear ";

// The text of a datagram: what follows a NUL was never part of it.
std::string_view up_to_nul(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// The first blank-ended word of `text`, taken off it with its blank.
std::string_view take_word(std::string_view& text) {
  size_t blank = text.find(' ');
  std::string_view word = text.substr(0, blank);
  // Without a blank the whole text is the word and nothing stays behind, so a further call yields
  // an empty word.
  text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
  return word;
}

}  // namespace

std::string encode_outbox_add(std::string_view record_path) {
  return with_nul(std::string(kAddWord) + std::string(record_path));
}

std::string encode_outbox_display(std::string_view user, int64_t offset) {
  return with_nul(std::string(kDisplayWord) + std::string(user) + " " + std::to_string(offset));
}

std::string encode_outbox_clear(std::string_view user) {
  return with_nul(std::string(kClearWord) + std::string(user));
}

std::optional<OutboxRequest> decode_outbox_request(std::string_view bytes) {
  std::string_view text = up_to_nul(bytes);
  OutboxRequest request;
  if (text.starts_with(kAddWord)) {
    text.remove_prefix(kAddWord.size());
    if (text.empty()) return std::nullopt;
    request.kind = OutboxRequestKind::add;
    // The path is not split at blanks, unlike the user names below.
    request.argument = text;
  } else if (text.starts_with(kDisplayWord)) {
    text.remove_prefix(kDisplayWord.size());
    std::string_view user = take_word(text);
    std::string_view number = take_word(text);
    if (user.empty()) return std::nullopt;
    // "display bob" leaves the number empty and keeps the default offset 0; "display bob 20 x"
    // reads 20 and ignores the rest.
    if (!number.empty() && !parse_whole_number(number, request.offset)) return std::nullopt;
    request.kind = OutboxRequestKind::display;
    request.argument = user;
    if (request.offset < 0) request.offset = 0;
  } else if (text.starts_with(kClearWord)) {
    text.remove_prefix(kClearWord.size());
    std::string_view user = take_word(text);
    if (user.empty()) return std::nullopt;
    request.kind = OutboxRequestKind::clear;
    request.argument = user;
  } else {
    return std::nullopt;
  }
  return request;
}

}  // namespace zept
