/*
 * Turns command text into words and reads them back by position or as joined text.
 */
#include "command_words.h"

#include "text_lines.h"

namespace zept::cfgd {

CommandWords split_command_words(std::string_view text) {
  return separated_words(text.substr(0, text.find('\n')), " ");
}

std::string join_words(const CommandWords& words, size_t count) {
  std::string joined;
  for (size_t i = 0; i < words.size() && i < count; ++i) {
    if (i > 0) joined += ' ';
    joined += words[i];
  }
  return joined;
}

const std::string& word_at(const CommandWords& words, size_t index) {
  // Static, so that a missing word can still be returned by reference.
  static const std::string empty;
  return index < words.size() ? words[index] : empty;
}

}  // namespace zept::cfgd
