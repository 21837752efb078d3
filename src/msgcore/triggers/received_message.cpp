/*
 * Lets the keyword split find separators in hexadecimal text: groups are taken four characters at
 * a time from the start, so "0041003b" becomes "0041;".
 */
#include "received_message.h"

namespace zept::msgcore {

std::string restore_separators(std::string_view hex_text) {
  std::string out;
  out.reserve(hex_text.size());
  for (size_t i = 0; i < hex_text.size(); i += 4) {
    std::string_view group = hex_text.substr(i, 4);
    if (group == "003b" || group == "003B")
      out += ';';
    else if (group == "003a" || group == "003A")
      out += ':';
    else
      out += group;
  }
  return out;
}

}  // namespace zept::msgcore
