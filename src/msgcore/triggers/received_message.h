// What msgcore does with the text of a received message before it looks for
// a trigger (the record itself is read by wire/received_message.h).
#pragma once

#include <string>
#include <string_view>

namespace zept::msgcore {

// For UCS-2 texts (four hexadecimal digits a character): the codes of ';'
// and ':' become the characters themselves, so the keyword separators are
// found; every other group of four stays as it is.
std::string restore_separators(std::string_view hex_text);

}  // namespace zept::msgcore
