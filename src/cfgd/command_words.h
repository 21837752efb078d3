// A command as cfgd sees it: its words, word 0 the verb.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zept::cfgd {

using CommandWords = std::vector<std::string>;

// The longest command cfgd takes, in words (the longest grammar line has
// fewer); a longer command is refused before matching.
inline constexpr size_t kMaxCommandWords = 15;

// The text cut at its first newline and split at runs of spaces.
CommandWords split_command_words(std::string_view text);

// The first `count` words (all when there are fewer) joined by single spaces.
std::string join_words(const CommandWords& words, size_t count);

// The word at `index`, "" when the command is shorter.
const std::string& word_at(const CommandWords& words, size_t index);

}  // namespace zept::cfgd
