// Template expansion: the template is copied line by line with its "~...~"
// tags replaced, and the model blocks between STARTTAG and ENDTAG lines kept
// or dropped by the unit's model.
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>

#include "page_context.h"

namespace zept::pagefill {

// A template line is read in pieces of this many characters.
inline constexpr size_t kTemplateLinePiece = 254;
// The room a tag's text and the parameter string share.
inline constexpr size_t kTagTextLimit = 1023;

// What a tag does: "get ..." goes to cfgd, "webscript ..." runs a generator.
struct TagRunners {
  std::function<void(std::string_view text, PageContext& page)> configuration_query;
  std::function<void(const TagTokens& tokens, PageContext& page)> generator;
};

// Whether a STARTTAG line's block is kept for this model text.
bool model_block_kept(std::string_view starttag_line, std::string_view model_text);

// Expands one template line (a piece of at most 254 characters) into page.out.
void expand_line(std::string_view line, PageContext& page, const TagRunners& runners);

// Expands a whole template; `flush` is called after each line with the text
// written so far (and may empty page.out).
void expand_template(std::istream& input, PageContext& page, const TagRunners& runners,
                     std::string_view model_text, const std::function<void(PageContext&)>& flush);

}  // namespace zept::pagefill
