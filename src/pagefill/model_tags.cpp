/*
 * Prints the model code and "1" or "0" wireless flags into the page; a word model_info does not
 * know gives "0".
 */
#include "model_tags.h"

namespace zept::pagefill {

void modelno(const TagTokens&, PageContext& page) { page.out += std::to_string(page.model.model_code); }

void model_info(const TagTokens& tokens, PageContext& page) {
  const std::string& what = token_at(tokens, 2);
  bool wireless = page.model.wireless == 1;
  if (what == "wifi-independant") wireless = wireless && page.wifi_independent_subnet;
  page.out += wireless && (what == "wireless" || what == "wifi-independant") ? "1" : "0";
}

}  // namespace zept::pagefill
