/*
 * Finds the handler of a command by its first matching entry, prefixes before words. A prefix
 * match returns before store_status is reset, so its handler still finds the text an earlier
 * command left there.
 */
#include "gui_commands.h"

namespace zept::msgcore {

void GuiCommands::add_prefix(std::string prefix, Handler handler) {
  prefixes_.push_back({std::move(prefix), std::move(handler)});
}

void GuiCommands::add_word(std::string word, Handler handler) {
  words_.push_back({std::move(word), std::move(handler)});
}

std::string GuiCommands::dispatch(std::string_view command) {
  for (const Entry& entry : prefixes_)
    if (command.starts_with(entry.word)) return entry.handler(command);
  store_status = kInvalidStringToParse;
  size_t blank = command.find(' ');
  if (blank == std::string_view::npos) return store_status;
  std::string_view word = command.substr(0, blank);
  // Whole words are compared, so "sms-jobs " does not reach an entry "sms-jobs-cancel".
  for (const Entry& entry : words_)
    if (word == entry.word) return entry.handler(command);
  return "ERROR";
}

}  // namespace zept::msgcore
