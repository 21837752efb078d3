/*
 * Goes through the form in order, hands each command entry to the sender and folds the replies
 * into one message. An error reply does not stop the run: the commands after it are still sent.
 */
#include "commands.h"

#include <algorithm>
#include <cctype>

#include "answer_page.h"
#include "system_log.h"

namespace zept::formgate {
namespace {

// The name is lowered first, so "newPassword" and "PASSWD" both match.
bool holds_password(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower.find("pass") != std::string::npos;
}

std::string first_words(std::string_view text, int words) {
  size_t end = 0;
  for (int i = 0; i < words && end != std::string_view::npos; ++i) {
    // Each search starts behind the blank found before: "SET USER bob" with 2 words stops at 8 and
    // gives "SET USER". With too few blanks the end is npos and the whole text is returned.
    end = text.find(' ', i == 0 ? 0 : end + 1);
  }
  return std::string(text.substr(0, end));
}

}  // namespace

bool is_command_entry(const FormEntry& entry) { return entry.name.compare(0, 7, "command") == 0; }

std::string value_for_log(const FormEntry& entry) {
  if (holds_password(entry.name)) return "(not shown)";
  if (is_command_entry(entry)) return printable_for_log(first_words(entry.value, 2), 60);
  return printable_for_log(entry.value);
}

void run_commands(const std::vector<FormEntry>& entries, int userid, bool no_wait, const CommandSender& send,
                  std::string& message) {
  for (size_t m = 0; m < entries.size(); ++m) {
    const FormEntry& entry = entries[m];
    if (!is_command_entry(entry)) continue;
    log_printf(LOG_DEBUG, "debug: formgate: run_commands: entries[m:%zu].name:[%s], set entries[m:%zu].val:[%s] with userid:%d",
               m, printable_for_log(entry.name).c_str(), m, value_for_log(entry).c_str(), userid);
    add_reply_to_message(message, send(entry.value, userid, no_wait));
  }
}

}  // namespace zept::formgate
