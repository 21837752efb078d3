// The GUI command table: a command maps to the function that runs it.
//
// Three kinds of rows:
//  - commands the event loop runs itself, matched by the beginning of the
//    text ("send-sms", "CSVFILE", "DialoutRequest", ...);
//  - dispatcher words without a sub-word ("sms-jobs-cancel",
//    "save-address-book"), which need a blank after the word;
//  - dispatcher words with a sub-word ("get-sms phone_book"), each ended by
//    a blank, followed by the "^|^"-ended fields.
// The dispatcher resets the address book's status text at the start of every
// command; replies that echo it come from there.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::msgcore {

class GuiCommands {
 public:
  using Handler = std::function<std::string(std::string_view text)>;

  // A loop command, matched when the text begins with `prefix`; the handler
  // gets the whole command text.
  void add_prefix(std::string prefix, Handler handler);
  // A dispatcher word (the text must hold "<word> "); the handler gets the
  // whole command text.
  void add_word(std::string word, Handler handler);
  // A dispatcher row "<word> <sub_word> "; the handler gets the text after
  // the sub-word's blank (the fields). An empty sub-word: the text after the
  // word's blank.
  void add_row(std::string word, std::string sub_word, Handler handler);
  // Runs before every command of `word`, known sub-word or not.
  void before_word(std::string word, std::function<void()> action);
  // Runs after every command of `word`, known sub-word or not.
  void after_word(std::string word, std::function<void()> action);

  // Runs one command and returns its reply. A text without a blank after its
  // first word, or a word with rows but no blank-ended sub-word, gets the
  // status text ("Invalid String to Parse"); an unknown word or sub-word
  // gets "ERROR".
  std::string dispatch(std::string_view command);

 private:
  // The command of dispatcher word `word`, whose fields are `rest`.
  std::string dispatch_word(const std::string& word, std::string_view command, std::string_view rest);

  struct Entry {
    std::string word;
    Handler handler;
  };
  struct Row {
    std::string word;
    std::string sub_word;
    Handler handler;
  };
  struct WordAction {
    std::string word;
    std::function<void()> action;
  };
  std::vector<Entry> prefixes_;
  std::vector<Entry> words_;
  std::vector<Row> rows_;
  std::vector<WordAction> befores_;
  std::vector<WordAction> afters_;
};

}  // namespace zept::msgcore
