#include "command_words.h"

namespace zept::cfgd {

CommandWords split_command_words(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  CommandWords words;
  size_t position = 0;
  while (position < text.size()) {
    size_t start = text.find_first_not_of(' ', position);
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    words.emplace_back(text.substr(start, end - start));
    position = end;
  }
  return words;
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
  static const std::string empty;
  return index < words.size() ? words[index] : empty;
}

}  // namespace zept::cfgd
