#include "page_context.h"

#include <fstream>

#include "cli_common_api.h"
#include "parsing.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::pagefill {

TagTokens split_tag_tokens(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  TagTokens tokens;
  size_t position = 0;
  while (position < text.size() && tokens.size() < kMaxTagTokens) {
    size_t start = text.find_first_not_of(' ', position);
    if (start == std::string_view::npos) break;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    tokens.emplace_back(text.substr(start, end - start));
    position = end;
  }
  return tokens;
}

const std::string& token_at(const TagTokens& tokens, size_t index) {
  static const std::string empty;
  return index < tokens.size() ? tokens[index] : empty;
}

int PageContext::user_id() {
  if (!user_id_) {
    std::string value;
    user_id_ = 0;
    if (cli_get_key_value("/var/run/user_id", "id", value) == 1) user_id_ = leading_number_or_zero(value);
  }
  return *user_id_;
}

const std::string& PageContext::user_name() {
  if (!user_name_) {
    user_name_ = "";
    std::ifstream file(unit_path("/var/run/tmp_ses_file"));
    std::string line;
    while (std::getline(file, line)) {
      if (line.rfind("username=", 0) == 0) {
        std::string name = line.substr(9);
        if (!name.empty() && name.back() == '\r') name.pop_back();
        user_name_ = name.substr(0, 49);
        break;
      }
    }
  }
  return *user_name_;
}

int PageContext::modem_count() {
  if (!modem_count_) modem_count_ = modem_count_from_model();
  return *modem_count_;
}

}  // namespace zept::pagefill
