/*
 * Stores the nodes in one vector and links them by index, with the root at 0. The loader grows the
 * tree through find_or_append_child(), and match() descends it one command word per level.
 */
#include "grammar_tree.h"

namespace zept::cfgd {

GrammarTree::GrammarTree() { nodes_.emplace_back(); }

NodeId GrammarTree::find_or_append_child(NodeId parent, std::string_view word) {
  NodeId last = kNoNode;
  for (NodeId id = node(parent).child; id != kNoNode; id = node(id).next) {
    if (node(id).word == word) return id;
    last = id;
  }
  NodeId added = static_cast<NodeId>(nodes_.size());
  GrammarNode fresh;
  fresh.word = std::string(word);
  nodes_.push_back(std::move(fresh));
  if (last == kNoNode) {
    // Links are set by index after push_back(), since growing the vector can move the nodes and
    // invalidate references.
    node(parent).child = added;
  } else {
    node(last).next = added;
  }
  return added;
}

static bool word_matches(const GrammarNode& node, std::string_view command_word) {
  // Prefix "eth" takes "eth0" and "eth" itself, but not "et".
  if (node.prefix) return command_word.substr(0, node.word.size()) == node.word;
  return command_word == node.word;
}

NodeId GrammarTree::match_level(NodeId first, const CommandWords& words, size_t index) const {
  NodeId taken = kNoNode;
  for (NodeId id = first; id != kNoNode; id = node(id).next) {
    if (word_matches(node(id), words[index])) {
      taken = id;
      break;
    }
  }
  if (taken == kNoNode) return kNoNode;
  // The size test keeps words[index] in range one level down. If the deeper search fails, this
  // node's own handler can still take the command, with the remaining words left for that handler
  // to judge.
  if (node(taken).child != kNoNode && index + 1 < words.size()) {
    NodeId deeper = match_level(node(taken).child, words, index + 1);
    if (deeper != kNoNode) return deeper;
  }
  return node(taken).handler >= 0 ? taken : kNoNode;
}

std::optional<GrammarMatch> GrammarTree::match(const CommandWords& words) const {
  if (words.empty()) return std::nullopt;
  NodeId found = match_level(node(root()).child, words, 0);
  if (found == kNoNode) return std::nullopt;
  return GrammarMatch{node(found).handler, node(found).save_level};
}

}  // namespace zept::cfgd
