// One command through cfgd: decode, match against the grammar tree, run the
// bound handler, answer, and record a successful change in buildrun.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "buildrun.h"
#include "cfgd_context.h"
#include "grammar_tree.h"
#include "handler_table.h"

namespace zept::cfgd {

struct CommandOutcome {
  CommandWords words;
  std::string reply = kError;
  std::optional<GrammarMatch> match;  // none: no grammar line took the command
};

// Runs the command text (one line; a request datagram decoded) against the
// tree and the handlers bound to its lines.
CommandOutcome run_command(const GrammarTree& tree, std::span<const HandlerEntry> handlers,
                           std::string_view text, CfgdContext& context);

// A change to record: the reply reads as "SUCCESS" over its own length (an
// empty reply counts) and the matched line has save level 2 or more.
bool outcome_is_recorded(const CommandOutcome& outcome);

// Records a change (record_command() of buildrun.h unless a test puts its own).
using ChangeRecorder = std::function<bool(const CommandWords& words, int save_level)>;

// Serves one request datagram on the bound socket `fd`: the answer goes
// back first, the buildrun recording comes after it, so a client never
// waits for the rewrite. False when receiving failed (the caller goes on
// with the next one).
bool serve_one_request(int fd, const GrammarTree& tree, std::span<const HandlerEntry> handlers,
                       CfgdContext& context, const ChangeRecorder& recorder = record_command);

}  // namespace zept::cfgd
