// A user name, a next page and a command of any bytes (split at the first
// two NUL bytes): the administrator may post everything, and whatever an
// SMS user is allowed is one of the few forms his pages send, his own
// outbox only, with no control character anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "post_rights.h"

using namespace zept::formgate;

namespace {

std::vector<std::string> blank_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool one_of_the_sms_user_forms(const std::string& user, const std::string& command) {
  for (unsigned char c : command) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  std::vector<std::string> w = blank_words(command);
  if (w.size() == 5 && w[0] == "set" && w[1] == "sms" && w[2] == "clean") {
    if (w[3] == "outbox") return w[4] == user;
    if (w[3] == "inbox") return w[4].size() == 1 && w[4][0] >= '1' && w[4][0] <= '8';
    return false;
  }
  return w.size() == 3 && w[0] == "get" && (w[1] == "sms" || w[1] == "sms-count") &&
         (w[2] == "inbox" || w[2] == "sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t first = input.find('\0');
  size_t second = first == std::string::npos ? std::string::npos : input.find('\0', first + 1);
  std::string user = input.substr(0, first);
  std::string page = first == std::string::npos ? "" : input.substr(first + 1, second - first - 1);
  std::string command = second == std::string::npos ? "" : input.substr(second + 1);

  if (!may_send_command("admin", command) || !may_post_to_page("admin", page)) std::abort();
  if (level_of_user(user) == WebLevel::administrator) {
    if (user != "admin") std::abort();
    return 0;
  }
  if (may_send_command(user, command) && !one_of_the_sms_user_forms(user, command)) std::abort();
  may_post_to_page(user, page);
  std::vector<FormEntry> entries{{"fileName", page}, {"command1", command}};
  std::optional<std::string> refused = refused_part(user, page, entries);
  if (!refused && !may_send_command(user, command)) std::abort();
  page_after_refusal(user, page);
  return 0;
}
