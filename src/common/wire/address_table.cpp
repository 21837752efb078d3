/*
 * Turns table lines into entries and back; nothing is quoted, so a word must not contain a blank.
 */
#include "wire/address_table.h"

#include "text_lines.h"

namespace zept {

std::string encode_address_entry(const AddressEntry& entry) {
  return entry.name + " " + entry.address + " " + entry.mask;
}

std::vector<AddressEntry> read_address_table(const std::string& path) {
  std::vector<AddressEntry> entries;
  for (const std::string& line : read_unit_lines(path).value_or(std::vector<std::string>{})) {
    if (is_comment_or_blank(line)) continue;
    std::vector<std::string> words = blank_separated_words(line);
    // Words after the third are dropped, so encoding the entry again loses them.
    if (words.size() < 3) continue;
    entries.push_back({words[0], words[1], words[2]});
  }
  return entries;
}

}  // namespace zept
