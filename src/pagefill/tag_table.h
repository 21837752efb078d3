// The tag table: a "webscript <name> ..." tag runs the generator of <name>.
#pragma once

#include <string_view>
#include <vector>

#include "page_context.h"

namespace zept::pagefill {

using PageGenerator = void (*)(const TagTokens& tokens, PageContext& page);

struct TagEntry {
  const char* name;
  PageGenerator generator;
};

const std::vector<TagEntry>& tag_table();

// The entry for a tag name; none for an unknown one (the tag writes nothing).
const TagEntry* find_tag(std::string_view name);

// Runs the generator token 1 names.
void run_generator(const TagTokens& tokens, PageContext& page);

}  // namespace zept::pagefill
