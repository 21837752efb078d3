/*
 * Cuts texts into fields at a delimiter and joins fields again. Splitting copies no characters:
 * the views point into the caller's text, which must outlive them, while the join functions return
 * strings of their own.
 */
#include "fields.h"

namespace zept {

std::vector<std::string_view> split_ended_fields(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> fields;
  // An empty delimiter matches everywhere without advancing start, so the loop would never end.
  if (delimiter.empty()) return fields;
  size_t start = 0;
  while (start < text.size()) {
    size_t found = text.find(delimiter, start);
    if (found == std::string_view::npos) break;
    fields.push_back(text.substr(start, found - start));
    start = found + delimiter.size();
  }
  return fields;
}

std::vector<std::string_view> split_separated_fields(std::string_view text, std::string_view delimiter) {
  std::vector<std::string_view> fields;
  if (delimiter.empty()) {
    if (!text.empty()) fields.push_back(text);
    return fields;
  }
  size_t start = 0;
  // For "a^|^b^|^" start reaches 8, the size of the text, after "b", so no empty third field is
  // added.
  while (start < text.size()) {
    size_t found = text.find(delimiter, start);
    if (found == std::string_view::npos) {
      fields.push_back(text.substr(start));
      break;
    }
    fields.push_back(text.substr(start, found - start));
    start = found + delimiter.size();
  }
  return fields;
}

std::string join_separated_fields(const std::vector<std::string_view>& fields, size_t first, size_t end,
                                  std::string_view delimiter) {
  std::string text;
  // An end past the last field is clipped, and a first at or past it gives an empty text.
  for (size_t i = first; i < end && i < fields.size(); ++i) {
    if (i > first) text += delimiter;
    text += fields[i];
  }
  return text;
}

std::string join_ended_fields(const std::vector<std::string_view>& fields, std::string_view delimiter) {
  std::string text;
  for (std::string_view field : fields) {
    text += field;
    text += delimiter;
  }
  return text;
}

}  // namespace zept
