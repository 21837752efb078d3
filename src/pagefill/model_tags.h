// Page generators: The unit's model as numbers for the page scripts.
#pragma once

#include "page_context.h"

namespace zept::pagefill {

void modelno(const TagTokens& tokens, PageContext& page);
void model_info(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
