// The GUI command table's rows: loop commands by their beginning, words,
// word and sub-word rows, the actions run before and after every command of
// a word, and the status text reset for each command.
#include <gtest/gtest.h>

#include "address_book_commands.h"
#include "gui_fields.h"
#include "gui_commands.h"

using namespace zept::msgcore;

namespace {

// Makes a handler that wraps the text it receives in its own tag, so an expected reply shows both
// which row ran and exactly what text reached it. The tag is captured by value because the handler
// outlives this call.
GuiCommands::Handler echo(std::string tag) {
  return [tag](std::string_view text) { return tag + "[" + std::string(text) + "]"; };
}

}  // namespace

TEST(AbWiringDispatch, RowsGetTheTextAfterTheirWords) {
  // Loop commands and plain words hand over the whole command, while rows hand over only what
  // follows their words: "get-sms group g^|^" reaches the group row as "g^|^".
  GuiCommands commands;
  int emptied = 0;
  commands.add_prefix("CSVFILE", echo("import"));
  commands.add_prefix("CSVEXPORT", echo("export"));
  commands.add_word("sms-jobs-cancel", echo("cancel"));
  commands.add_row("get-sms", "phone_book", echo("book"));
  commands.add_row("get-sms", "group", echo("group"));
  commands.add_row("save-address-book", "", echo("save"));
  commands.before_word("get-sms", [&] { ++emptied; });
  int ended = 0;
  commands.after_word("get-sms", [&] {
    EXPECT_EQ(emptied, 1) << "after the command, never instead of the action before";
    ++ended;
  });

  // The emptied number serves both counters, since the actions before and after a word must run
  // equally often, even when no row matches.
  struct Case {
    std::string command, reply;
    int emptied;
  } cases[] = {
      {"CSVFILE", "import[CSVFILE]", 0},
      {"CSVEXPORT", "export[CSVEXPORT]", 0},
      {"sms-jobs-cancel 2", "cancel[sms-jobs-cancel 2]", 0},
      {"get-sms phone_book 1^|^", "book[1^|^]", 1},
      {"get-sms phone_book a b^|^2^|^", "book[a b^|^2^|^]", 1},
      {"get-sms group g^|^", "group[g^|^]", 1},
      {"get-sms groups 1^|^", "ERROR", 1},  // unknown sub-word, still emptied
      {"get-sms phone_book", "Invalid String to Parse", 1},
      {"get-sms ", "Invalid String to Parse", 1},
      {"save-address-book ^|^", "save[^|^]", 0},
      {"save-address-book", "Invalid String to Parse", 0},
      {"add-sms phone_book x^|^", "ERROR", 0},  // a word without rows
      {"", "Invalid String to Parse", 0},
  };
  for (const Case& c : cases) {
    // Both counters start again for each command, because the after action itself expects exactly
    // one run of the before action.
    emptied = 0;
    ended = 0;
    EXPECT_EQ(commands.dispatch(c.command), c.reply) << c.command;
    EXPECT_EQ(emptied, c.emptied) << c.command;
    EXPECT_EQ(ended, c.emptied) << c.command;
  }
}

TEST(AbWiringDispatch, EveryCommandStartsWithAFreshStatus) {
  GuiCommands commands;
  commands.add_row("add-sms", "phone_book", [](std::string_view) { return store_status(); });
  store_status() = "ERROR:Duplicates exits already";
  // The handler returns the status it finds, so this reply shows that dispatch replaced the old
  // text before calling it.
  EXPECT_EQ(commands.dispatch("add-sms phone_book "), "Invalid String to Parse");
  store_status() = "SUCCESS";
  EXPECT_EQ(commands.dispatch("no-blank"), "Invalid String to Parse");
}
