// One form post from start to answer: the session check, the commands, the
// Send SMS, CSV and login steps, and the answer documents.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands.h"
#include "form_decoding.h"

namespace zept::formgate {

// Writes a part of the answer to the browser at once (flushed: an early
// answer lets the browser go on while the commands still run).
using AnswerWriter = std::function<void(std::string_view)>;

void handle_post(const PostedForm& form, std::string_view remote_address, const CommandSender& send,
                 const AnswerWriter& write);

}  // namespace zept::formgate
