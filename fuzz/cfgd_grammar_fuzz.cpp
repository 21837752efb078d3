// The grammar loader on any file text, then a few commands through whatever
// tree it built: no crash, and an error always leaves the tree empty.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "grammar_loader.h"

using namespace zept::cfgd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  GrammarLoad load = load_grammar(text, 84);
  if (!load.error.empty() && !load.tree.empty()) __builtin_trap();
  if (load.lines_bound > 84) __builtin_trap();
  for (const char* command : {"get a b c", "set eth0 1 2", "del x", "edit (a/b) c"}) {
    auto match = load.tree.match(split_command_words(command));
    if (match && (match->handler < 0 || match->handler >= 84)) __builtin_trap();
  }
  // The input's own lines as commands, against the tree they built.
  size_t position = 0;
  for (int i = 0; i < 8 && position < text.size(); ++i) {
    size_t end = text.find('\n', position);
    std::string_view line = text.substr(position, end == std::string_view::npos ? end : end - position);
    load.tree.match(split_command_words(line.substr(0, line.find(','))));
    position = end == std::string_view::npos ? text.size() : end + 1;
  }
  return 0;
}
