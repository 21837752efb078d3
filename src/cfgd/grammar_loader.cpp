/*
 * Builds the word tree from grammar text, one line at a time. load_grammar() cuts a line into
 * command words and a save level, and a fresh LineWalker starts at the root and finds or adds a
 * node for each word. The node it ends on receives the save level and a handler index. That index
 * is the number of lines bound before, so the order of the lines decides which handler a command
 * runs.
 */
#include "grammar_loader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace zept::cfgd {
namespace {

struct LineParts {
  std::string_view command;
  uint8_t save_level = 0;
};

// The text before the first comma and the save level after the second.
LineParts split_grammar_line(std::string_view line) {
  LineParts parts;
  size_t first_comma = line.find(',');
  parts.command = line.substr(0, first_comma);
  size_t second_comma = line.find(',', first_comma + 1);
  // Without a second comma the level stays 0, below the 2 that outcome_is_recorded() asks for.
  if (second_comma == std::string_view::npos) return parts;
  size_t position = second_comma + 1;
  while (position < line.size() && line[position] == ' ') ++position;
  unsigned level = 0;
  while (position < line.size() && line[position] >= '0' && line[position] <= '9') {
    // The level wraps at 256 instead of failing: "300" goes 3, 30, 300 % 256 = 44. A field without
    // digits gives 0.
    level = (level * 10 + static_cast<unsigned>(line[position] - '0')) % 256;
    ++position;
  }
  parts.save_level = static_cast<uint8_t>(level);
  return parts;
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    // For the last piece `end` is npos, and substr() clamps the oversized count to the rest of the
    // text. Neighbouring separators give empty pieces: "a//b" yields "a", "" and "b".
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// Holds the position in the tree while one line is walked, so each line needs its own walker.
// After a set of alternatives current_ follows the first one, and the others wait in remembered_
// until the next word is added.
class LineWalker {
 public:
  explicit LineWalker(GrammarTree& tree) : tree_(tree) {}

  // Walks the command words of one line; the node it ends on, or an error.
  NodeId walk(const std::vector<std::string_view>& words, std::string& error) {
    // `words` must not be empty, or this subtraction wraps. With "set clock now" the walk takes
    // "set" and "clock"; with "set <a> on" the loop below shortens it to "set".
    size_t walked_count = words.size() - 1;
    for (size_t i = 0; i < walked_count; ++i) {
      if (!words[i].empty() && words[i][0] == '<') {
        walked_count = i;
        break;
      }
    }
    if (walked_count == 0) {
      error = "no command word before the last word";
      return kNoNode;
    }
    for (size_t i = 0; i < walked_count; ++i) {
      if (!walk_word(words[i], error)) return kNoNode;
    }
    return current_;
  }

 private:
  bool walk_word(std::string_view word, std::string& error) {
    std::vector<NodeId> added;
    bool prefix = false;
    // Reading word[0] relies on load_grammar() having dropped empty words.
    if (word[0] == '(') {
      size_t close = word.find(')');
      // The first ')' must also be the last character, so "(get/set)x" is refused.
      if (close == std::string_view::npos || close + 1 != word.size()) {
        error = "alternatives \"" + std::string(word) + "\" not closed by ')'";
        return false;
      }
      for (std::string_view alternative : split_at(word.substr(1, close - 1), '/')) {
        if (!check_word(alternative, error)) return false;
        added.push_back(tree_.find_or_append_child(current_, alternative));
      }
    } else {
      if (word[0] == '[') {
        size_t close = word.find(']');
        if (close == std::string_view::npos) {
          error = "prefix word \"" + std::string(word) + "\" without ']'";
          return false;
        }
        // What follows the ']' is dropped: "[eth]0" becomes the prefix word "eth".
        word = word.substr(1, close - 1);
        prefix = true;
      }
      if (!check_word(word, error)) return false;
      added.push_back(tree_.find_or_append_child(current_, word));
      // If an earlier line made this node as an exact word, it turns into a prefix node for that
      // line as well.
      if (prefix) tree_.node(added[0]).prefix = true;
    }
    // Must run before current_ moves on: it reads the child list of the first alternative, where
    // the new word has just been added.
    share_with_remembered_alternatives(error);
    if (!error.empty()) return false;
    current_ = added[0];
    if (added.size() > 1) {
      remembered_.assign(added.begin() + 1, added.end());
      // Noted now, because the next word gives the first alternative a child and the question
      // could no longer be answered.
      first_alternative_was_leaf_ = tree_.node(added[0]).child == kNoNode;
    }
    return true;
  }

  // The word just added under the first alternative becomes the child list
  // of the other alternatives too, when that list was new.
  void share_with_remembered_alternatives(std::string& error) {
    if (remembered_.empty()) return;
    if (first_alternative_was_leaf_) {
      NodeId shared = tree_.node(current_).child;
      for (NodeId alternative : remembered_) {
        GrammarNode& node = tree_.node(alternative);
        // An equal child list is accepted because a repeated alternative, as in "(a/a)", is the
        // very node that just received the list.
        if (node.child == kNoNode || node.child == shared) {
          node.child = shared;
        } else {
          error = "alternative \"" + node.word + "\" already has words of its own";
        }
      }
    }
    remembered_.clear();
  }

  bool check_word(std::string_view word, std::string& error) {
    if (word.empty()) {
      error = "empty grammar word";
      return false;
    }
    if (word.size() > kMaxGrammarWord) {
      error = "grammar word \"" + std::string(word) + "\" longer than 19 characters";
      return false;
    }
    return true;
  }

  GrammarTree& tree_;
  NodeId current_ = GrammarTree::root();
  std::vector<NodeId> remembered_;
  bool first_alternative_was_leaf_ = false;
};

// Starts from a new GrammarLoad, so nodes and line counts gathered before the error do not reach
// the caller.
GrammarLoad failed(size_t line_number, std::string error) {
  GrammarLoad load;
  load.error = std::move(error);
  load.error_line = line_number;
  return load;
}

}  // namespace

GrammarLoad load_grammar(std::string_view text, size_t handler_count) {
  GrammarLoad load;
  size_t line_number = 0;
  size_t position = 0;
  while (position < text.size()) {
    size_t end = text.find('\n', position);
    std::string_view line = text.substr(position, end == std::string_view::npos ? end : end - position);
    position = end == std::string_view::npos ? text.size() : end + 1;
    ++line_number;
    // Checked before the comment test, so an overlong "#" line fails the load too.
    if (line.size() > kMaxGrammarLine) return failed(line_number, "line longer than 255 characters");
    if (!line.empty() && line[0] == '#') continue;
    if (line.find(',') == std::string_view::npos) break;

    LineParts parts = split_grammar_line(line);
    std::vector<std::string_view> words;
    for (std::string_view word : split_at(parts.command, ' ')) {
      if (!word.empty()) words.push_back(word);
    }
    if (words.size() > kMaxGrammarWords) return failed(line_number, "more than 15 words");
    // Keeps each stored handler index below handler_count. Fewer lines than handlers is no error.
    if (load.lines_bound >= handler_count) {
      return failed(line_number, "more grammar lines than the " + std::to_string(handler_count) +
                                     " handlers");
    }
    if (words.empty()) return failed(line_number, "no command words");
    std::string error;
    NodeId end_node = LineWalker(load.tree).walk(words, error);
    if (end_node == kNoNode) return failed(line_number, error);
    GrammarNode& node = load.tree.node(end_node);
    // When two lines end on the same node, as "x y <a>" and "x y <b>" do, the later line's handler
    // and save level replace the earlier ones, though both lines use up an index.
    node.handler = static_cast<int>(load.lines_bound);
    node.save_level = parts.save_level;
    ++load.lines_bound;
  }
  return load;
}

GrammarLoad load_grammar_file(const std::string& path, size_t handler_count) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return failed(0, "cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream text;
  text << file.rdbuf();
  // The nodes copy their words, so the tree does not depend on this temporary string.
  return load_grammar(text.str(), handler_count);
}

}  // namespace zept::cfgd
