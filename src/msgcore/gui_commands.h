// The GUI command table: a command word maps to the function that runs it.
//
// Two kinds of entries: commands the event loop runs itself, matched by the
// beginning of the text ("send-sms", "DialoutRequest", ...), and the words of
// the command dispatcher, which need a blank after the word.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zept::msgcore {

inline constexpr const char* kInvalidStringToParse = "Invalid String to Parse";

class GuiCommands {
 public:
  // A handler gets the whole command text and returns the reply text.
  using Handler = std::function<std::string(std::string_view command)>;

  // A command the loop runs, matched when the text begins with `prefix`.
  void add_prefix(std::string prefix, Handler handler);
  // A dispatcher command word (the text must hold "<word> ").
  void add_word(std::string word, Handler handler);

  // Runs one command and returns its reply. A text without a blank after its
  // first word gets `store_status` ("Invalid String to Parse"); an unknown
  // word gets "ERROR".
  std::string dispatch(std::string_view command);

  // The result text of the last address-book operation; reset per command.
  std::string store_status = kInvalidStringToParse;

 private:
  struct Entry {
    std::string word;
    Handler handler;
  };
  std::vector<Entry> prefixes_;
  std::vector<Entry> words_;
};

}  // namespace zept::msgcore
