#include "post_rights.h"

#include <algorithm>

#include "commands.h"
#include "system_log.h"
#include "text_lines.h"
#include "wire/endpoints.h"

namespace zept::formgate {
namespace {

constexpr std::string_view kAdministrator = "admin";

// Value words of a command form.
constexpr std::string_view kOwnUser = "<own-user>";
constexpr std::string_view kModem = "<modem>";

// The commands the pages open to SMS users send, word by word. cfgd splits
// a command at runs of blanks, so the words are compared the same way.
constexpr std::string_view kSmsUserCommands[] = {
    "set sms clean outbox <own-user>",  // the outbox page's Clear: his own outbox only
    "set sms clean inbox <modem>",      // the inbox page's Clear
    "get sms inbox",
    "get sms sent",
    "get sms-count inbox",
    "get sms-count sent",
};

// The pages an SMS user's post may lead to (the name before any "?"), and
// the view a refused post goes back to (the page's first view, arguments
// after "?" as the pages post them).
struct SmsUserPage {
  std::string_view name;
  std::string_view after_refusal;
};
constexpr SmsUserPage kSmsUserPages[] = {
    {"home.html", "home.html"},
    {"smsSend.html", "smsSend.html"},
    {"smsInbox.html", "smsInbox.html?1&1"},
    {"smsSent.html", "smsSent.html?1"},
    {"index.html", "smsSend.html"},
};

const SmsUserPage* sms_user_page(std::string_view page) {
  std::string_view name = page.substr(0, page.find('?'));
  for (const SmsUserPage& entry : kSmsUserPages) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Next pages that make the handler act on the unit by themselves (CSV
// steps, markers, redirects, early answers of restarts), found anywhere in
// the name as the handler finds them.
constexpr std::string_view kAdministratorSteps[] = {
    "ieImportfmt.html",        "ieImport_temp.html",      "ieExport.html",
    "admin_accessLoading.html", "apiconf_Loading.html",   "ip_redirection.html",
    "adminFactoryLoading.html", "save_restartLoading.html", "wizardsetupLoading.html",
};

bool is_modem_number(std::string_view word) {
  return word.size() == 1 && word[0] >= '1' && word[0] < static_cast<char>('1' + endpoints::kMaxModems);
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    unsigned char byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

bool matches_form(std::string_view form, const std::vector<std::string>& words, std::string_view user) {
  std::vector<std::string> parts = separated_words(form, " ");
  if (parts.size() != words.size()) return false;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == kOwnUser) {
      if (words[i] != user) return false;
    } else if (parts[i] == kModem) {
      if (!is_modem_number(words[i])) return false;
    } else if (parts[i] != words[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

WebLevel level_of_user(std::string_view user) {
  return user == kAdministrator ? WebLevel::administrator : WebLevel::sms_user;
}

bool may_send_command(std::string_view user, std::string_view command) {
  if (level_of_user(user) == WebLevel::administrator) return true;
  // No page of an SMS user sends more than one line or a tab; a receiver
  // that reads only the first line must not be the one that decides.
  if (user.empty() || has_control_character(command)) return false;
  const std::vector<std::string> words = separated_words(command, " ");
  return std::any_of(std::begin(kSmsUserCommands), std::end(kSmsUserCommands),
                     [&](std::string_view form) { return matches_form(form, words, user); });
}

bool may_post_to_page(std::string_view user, std::string_view page) {
  if (level_of_user(user) == WebLevel::administrator) return true;
  for (std::string_view step : kAdministratorSteps) {
    if (page.find(step) != std::string_view::npos) return false;
  }
  return sms_user_page(page) != nullptr;
}

std::string page_after_refusal(std::string_view user, std::string_view page) {
  if (level_of_user(user) == WebLevel::administrator) return std::string(page);
  const SmsUserPage* own = may_post_to_page(user, page) ? sms_user_page(page) : nullptr;
  return std::string(own ? own->after_refusal : std::string_view("smsSend.html"));
}

std::optional<std::string> refused_part(std::string_view user, std::string_view page,
                                        const std::vector<FormEntry>& entries) {
  if (!may_post_to_page(user, page)) return "the page " + printable_for_log(page, 60);
  for (const FormEntry& entry : entries) {
    if (is_command_entry(entry) && !may_send_command(user, entry.value))
      return "the command [" + value_for_log(entry) + "]";
  }
  return std::nullopt;
}

}  // namespace zept::formgate
