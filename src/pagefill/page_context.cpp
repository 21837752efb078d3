/*
 * Splits tag text into words and looks up the session's user id, user name and the modem count.
 * Each lookup runs on first use and is then kept for the life of the PageContext, so later changes
 * to the files go unseen.
 */
#include "page_context.h"

#include <fstream>

#include "cli_common_api.h"
#include "parsing.h"
#include "text_lines.h"
#include "unit_path.h"
#include "whole_number.h"

namespace zept::pagefill {

TagTokens split_tag_tokens(std::string_view text) {
  return separated_words(text.substr(0, text.find('\n')), " ", kMaxTagTokens);
}

const std::string& token_at(const TagTokens& tokens, size_t index) {
  // Static, so that the returned reference outlives the call.
  static const std::string empty;
  return index < tokens.size() ? tokens[index] : empty;
}

int PageContext::user_id() {
  if (!user_id_) {
    std::string value;
    // Set before the lookup, so a missing id is remembered as 0 and not looked up again.
    user_id_ = 0;
    // Session ids use the whole positive int range: read past atoi's clamp.
    if (cli_get_key_value("/var/run/user_id", "id", value) == 1) {
      std::optional<int> whole = parse_whole_number<int>(value);
      user_id_ = whole ? *whole : leading_number_or_zero(value);
    }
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
        // Names are cut to 49 characters, and is_admin compares the cut name.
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
