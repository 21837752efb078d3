// Loading the grammar file into the word tree.
//
// One line per handler-table entry, in table order ("#" lines are comments
// and take no entry): the command words, a comma, a free text, a comma and
// the save level. The words up to the last one (and up to the first "<"
// placeholder) become nodes: "[eth]" is a prefix node, "(get/set)" a set of
// alternatives that share the next word's child list. The first line without
// a comma (a blank line, say) ends the grammar.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "grammar_tree.h"

namespace zept::cfgd {

inline constexpr size_t kMaxGrammarLine = 255;
inline constexpr size_t kMaxGrammarWords = 15;

struct GrammarLoad {
  GrammarTree tree;       // empty after an error
  size_t lines_bound = 0; // grammar lines that took a handler entry
  std::string error;      // empty when the grammar loaded
  size_t error_line = 0;  // 1-based line of the error
};

// Loads `text` for a handler table of `handler_count` entries. A grammar
// error (an unclosed "[" or "(", a word over 19 characters, a line over 255
// characters or 15 words, a line with no command word before its last word,
// more lines than handlers) discards the whole tree.
GrammarLoad load_grammar(std::string_view text, size_t handler_count);

// The same from a file (a host path); a missing file gives an empty tree and
// an error that says so.
GrammarLoad load_grammar_file(const std::string& path, size_t handler_count);

}  // namespace zept::cfgd
