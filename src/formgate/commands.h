// The commands a page's scripts put into a form (every entry whose name
// begins "command"), sent in form order on behalf of the posting user.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "form_decoding.h"

namespace zept::formgate {

// Sends one command for a user id and returns the reply (cli_set_parameter
// in the program, a fake in tests).
using CommandSender = std::function<std::string(const std::string& command, int userid, bool no_wait)>;

bool is_command_entry(const FormEntry& entry);

// Sends each command entry; the replies' error texts are collected in
// `message`.
void run_commands(const std::vector<FormEntry>& entries, int userid, bool no_wait, const CommandSender& send,
                  std::string& message);

// An entry's value as a log line may show it: commands only by their first
// two words (the rest may hold a password), password fields not at all.
std::string value_for_log(const FormEntry& entry);

}  // namespace zept::formgate
