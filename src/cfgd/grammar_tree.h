// The word tree the grammar file is loaded into, and command matching.
//
// Each node has a link to its next sibling and to its first child, as the
// loader builds them: alternatives of one grammar line share one child list,
// and a later line that walks through an existing node appends to that
// node's list, so every node that shares the list sees the new words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "command_words.h"

namespace zept::cfgd {

using NodeId = int32_t;
inline constexpr NodeId kNoNode = -1;
// The longest grammar word a node holds.
inline constexpr size_t kMaxGrammarWord = 19;

struct GrammarNode {
  NodeId next = kNoNode;   // next alternative at the same level
  NodeId child = kNoNode;  // first node of the next level
  int handler = -1;        // index into the handler table; -1 none
  bool prefix = false;     // matches a command word that begins with `word`
  std::string word;
  uint8_t save_level = 0;
};

// What a command matched: the handler and the save level of its node.
struct GrammarMatch {
  int handler = -1;
  uint8_t save_level = 0;
};

class GrammarTree {
 public:
  GrammarTree();

  static constexpr NodeId root() { return 0; }
  const GrammarNode& node(NodeId id) const { return nodes_[static_cast<size_t>(id)]; }
  GrammarNode& node(NodeId id) { return nodes_[static_cast<size_t>(id)]; }
  size_t size() const { return nodes_.size(); }
  bool empty() const { return node(root()).child == kNoNode; }

  // The child of `parent` whose word is `word` (exact), or a new node
  // appended at the end of that child list.
  NodeId find_or_append_child(NodeId parent, std::string_view word);

  // The node a command ends on, walking from the verbs: on each level the
  // first node whose word equals the command word (a prefix node: begins
  // it); deeper when words remain, else (or when deeper fails) that node if
  // it has a handler. Siblings after the taken node are never tried.
  std::optional<GrammarMatch> match(const CommandWords& words) const;

 private:
  NodeId match_level(NodeId first, const CommandWords& words, size_t index) const;

  std::vector<GrammarNode> nodes_;
};

}  // namespace zept::cfgd
