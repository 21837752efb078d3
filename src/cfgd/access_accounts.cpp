// Who may log in to the web pages: the administrator's password and the web
// users. Passwords are kept only in their stored (hashed) form.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "access_handlers.h"
#include "cli_common_api.h"
#include "fields.h"
#include "handler_support.h"
#include "password_hash.h"
#include "text_file_lines.h"

namespace zept::cfgd {
namespace {

constexpr const char* kPasswordFile = "/var/config/password";
constexpr const char* kUsersFile = "/var/config/user-sms";
constexpr const char* kUserOrderFile = "/var/config/sms-users";
constexpr const char* kUserIdFile = "/var/run/user_id";
constexpr size_t kMostWebUsers = 20;
// The login form takes at most 39 characters: a longer password could never
// be typed in.
constexpr size_t kLongestPassword = 39;
// Files holding password hashes are for the unit's programs only.
constexpr mode_t kSecretFileMode = 0600;

bool is_acceptable_password(const std::string& password) {
  return !password.empty() && password.size() <= kLongestPassword;
}

// The stored form of the administrator password: the first line is
// "admin:<stored>:".
std::optional<std::string> stored_admin_password() {
  std::optional<std::vector<std::string>> lines = read_file_lines(kPasswordFile);
  if (!lines || lines->empty()) return std::nullopt;
  const std::string& line = lines->front();
  constexpr std::string_view prefix = "admin:";
  if (line.size() < prefix.size() + 1 || line.compare(0, prefix.size(), prefix) != 0 || line.back() != ':') {
    return std::nullopt;
  }
  return line.substr(prefix.size(), line.size() - prefix.size() - 1);
}

// The lines of a user file up to its first empty line (which ends the list).
std::vector<std::string> user_list(const std::optional<std::vector<std::string>>& lines) {
  std::vector<std::string> list;
  if (!lines) return list;
  for (const std::string& line : *lines) {
    if (line.empty()) break;
    list.push_back(line);
  }
  return list;
}

std::string user_name(const std::string& line) { return std::string(first_field(line, kFieldDelimiter)); }

std::string add_web_user(const CommandWords& words) {
  if (words.size() != 5) return kError;
  const std::string& name = word_at(words, 2);
  std::string password = value_or_empty(word_at(words, 3));
  const std::string& level = word_at(words, 4);
  // Name and level become "^|^"-ended fields and the name a file name part.
  if (!is_plain_word(name) || !is_plain_word(level) || !is_acceptable_password(password)) return kError;

  std::vector<std::string> order = user_list(read_file_lines(kUserOrderFile));
  if (order.size() >= kMostWebUsers) return "MAX_ALLOWED_USERS Reached\n";

  std::vector<std::string> users = user_list(read_file_lines(kUsersFile));
  size_t insert_at = users.size();
  for (size_t i = 0; i < users.size(); ++i) {
    int order_of = std::strcmp(user_name(users[i]).c_str(), name.c_str());
    if (order_of == 0) return "ERROR:User Already Exists";
    if (order_of > 0 && insert_at == users.size()) insert_at = i;
  }
  std::string stored = hash_password(password);
  if (stored.empty()) return kError;
  std::string delimiter(kFieldDelimiter);
  users.insert(users.begin() + static_cast<long>(insert_at),
               name + delimiter + stored + delimiter + level + delimiter);
  order.push_back(name + delimiter);
  if (!write_file_lines(kUsersFile, users, kSecretFileMode)) return kError;
  return write_file_lines(kUserOrderFile, order) ? kSuccess : kError;
}

// Drops the lines whose first field is `name`; false when the file cannot be
// read or written.
bool drop_user_lines(const char* unit_file, const std::string& name) {
  std::optional<std::vector<std::string>> lines = read_file_lines(unit_file);
  if (!lines) return false;
  std::vector<std::string> kept;
  for (const std::string& line : *lines) {
    if (line.empty() || user_name(line) != name) kept.push_back(line);
  }
  return kept.size() == lines->size() || write_file_lines(unit_file, kept);
}

}  // namespace

std::string admin_access_password_fnhandler(const CommandWords& words, CfgdContext&) {
  if (word_at(words, 0) != "set" || words.size() != 5) return kError;
  // The old password is always checked: "NULL" stands for an empty one, so
  // a command without the old password cannot take the administrator's
  // account over.
  std::string old_password = value_or_empty(word_at(words, 3));
  std::string new_password = value_or_empty(word_at(words, 4));
  std::optional<std::string> stored = stored_admin_password();
  if (!stored || !verify_password(old_password, *stored)) return "ERROR:Invalid Old Password";
  if (!is_acceptable_password(new_password)) return kError;
  std::string new_stored = hash_password(new_password);
  if (new_stored.empty()) return kError;
  return write_file_lines(kPasswordFile, {"admin:" + new_stored + ":"}, kSecretFileMode) ? kSuccess
                                                                                        : kError;
}

std::string cli_user_handler(const CommandWords& words, CfgdContext&) {
  const std::string& verb = word_at(words, 0);
  if (verb == "get") return kUsersFile;
  if (verb == "set") return add_web_user(words);
  if (verb != "del" || words.size() != 3) return kError;
  const std::string& name = word_at(words, 2);
  bool users_done = drop_user_lines(kUsersFile, name);
  bool order_done = drop_user_lines(kUserOrderFile, name);
  return users_done && order_done ? kSuccess : kError;
}

std::string user_id(const CommandWords& words, CfgdContext&) {
  if (word_at(words, 0) != "get") return kError;
  std::string id;
  return cli_get_key_value(kUserIdFile, "id", id) == 1 ? id : kError;
}

}  // namespace zept::cfgd
