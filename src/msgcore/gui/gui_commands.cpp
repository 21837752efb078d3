/*
 * Routes a command by linear search through tables in registration order, so the first match wins.
 * Prefix entries are tried on the raw text and skip the status reset and the before and after
 * actions. Any other text loses its first word, and dispatch_word then runs between the actions
 * registered for that word.
 */
#include "gui_commands.h"

#include "gui_fields.h"

namespace zept::msgcore {

void GuiCommands::add_prefix(std::string prefix, Handler handler) {
  prefixes_.push_back({std::move(prefix), std::move(handler)});
}

void GuiCommands::add_word(std::string word, Handler handler) {
  words_.push_back({std::move(word), std::move(handler)});
}

void GuiCommands::add_row(std::string word, std::string sub_word, Handler handler) {
  rows_.push_back({std::move(word), std::move(sub_word), std::move(handler)});
}

void GuiCommands::before_word(std::string word, std::function<void()> action) {
  befores_.push_back({std::move(word), std::move(action)});
}

void GuiCommands::after_word(std::string word, std::function<void()> action) {
  afters_.push_back({std::move(word), std::move(action)});
}

std::string GuiCommands::dispatch(std::string_view command) {
  for (const Entry& entry : prefixes_)
    if (command.starts_with(entry.word)) return entry.handler(command);

  begin_gui_command();
  std::string_view rest = command;
  std::string word;
  // From here `rest` holds only what follows the word, while `command` stays whole: word handlers
  // get the full text, row handlers just their fields.
  if (!next_field(rest, " ", word)) return store_status();
  for (const WordAction& before : befores_)
    if (before.word == word) before.action();
  // The reply is a copy, so an after action that changes the status text does not alter it.
  std::string reply = dispatch_word(word, command, rest);
  for (const WordAction& after : afters_)
    if (after.word == word) after.action();
  return reply;
}

std::string GuiCommands::dispatch_word(const std::string& word, std::string_view command,
                                       std::string_view rest) {
  for (const Entry& entry : words_)
    if (word == entry.word) return entry.handler(command);

  // Rows without a sub-word take the fields at once.
  bool word_known = false;
  for (const Row& row : rows_) {
    if (row.word != word) continue;
    word_known = true;
    // A row with an empty sub-word hides every sub-word row of the same word, whichever was
    // registered first.
    if (row.sub_word.empty()) return row.handler(rest);
  }
  if (!word_known) return "ERROR";
  std::string sub_word;
  if (!next_field(rest, " ", sub_word)) return store_status();
  for (const Row& row : rows_)
    if (row.word == word && row.sub_word == sub_word) return row.handler(rest);
  return "ERROR";
}

}  // namespace zept::msgcore
