/*
 * Carries one request from datagram to answer: the text is decoded, split into words, matched in
 * the grammar tree, and the handler at the matched index is called. CommandOutcome holds the state
 * between these steps. It starts as an error reply with no match, so an early return is already a
 * complete refusal. The recording check reads the same outcome once the answer has been sent.
 */
#include "command_service.h"

#include <syslog.h>

#include "datagram.h"
#include "system_log.h"
#include "wire/cfgd_command.h"

namespace zept::cfgd {

CommandOutcome run_command(const GrammarTree& tree, std::span<const HandlerEntry> handlers,
                           std::string_view text, CfgdContext& context) {
  CommandOutcome outcome;
  outcome.words = split_command_words(text);
  if (outcome.words.empty()) return outcome;
  if (outcome.words.size() > kMaxCommandWords) {
    log_printf(LOG_INFO, "command \"%s %s ...\" of %zu words refused: at most %zu",
               printable_for_log(word_at(outcome.words, 0), 20).c_str(),
               printable_for_log(word_at(outcome.words, 1), 30).c_str(), outcome.words.size(),
               kMaxCommandWords);
    return outcome;
  }
  outcome.match = tree.match(outcome.words);
  if (!outcome.match || static_cast<size_t>(outcome.match->handler) >= handlers.size()) {
    // Only the first two words: a mistyped command may carry a password.
    log_printf(LOG_INFO, "no command matches \"%s %s ...\"",
               printable_for_log(word_at(outcome.words, 0), 20).c_str(),
               printable_for_log(word_at(outcome.words, 1), 30).c_str());
    // The index may have been out of range with a match still set. Clearing it keeps a set match
    // meaning that a handler was called.
    outcome.match.reset();
    return outcome;
  }
  outcome.reply = handlers[static_cast<size_t>(outcome.match->handler)].handler(outcome.words, context);
  if (outcome.reply.size() > kCfgdCommandLimit) outcome.reply.resize(kCfgdCommandLimit);
  return outcome;
}

bool outcome_is_recorded(const CommandOutcome& outcome) {
  if (!outcome.match || outcome.match->save_level < 2) return false;
  // "SUCCESS" is cut to the length of the reply, so "SUCC" passes, while a longer reply such as
  // "SUCCESS 1" differs from the seven characters and fails.
  return std::string_view(kSuccess).substr(0, outcome.reply.size()) == outcome.reply;
}

bool serve_one_request(int fd, const GrammarTree& tree, std::span<const HandlerEntry> handlers,
                       CfgdContext& context, const ChangeRecorder& recorder) {
  Datagram request;
  if (receive_datagram(fd, kCfgdRequestReadSize, request) < 0) return false;
  CommandOutcome outcome;
  if (auto text = decode_cfgd_command(request.bytes)) {
    outcome = run_command(tree, handlers, *text, context);
  } else {
    log_printf(LOG_INFO, "command of %zu bytes refused: at most %zu characters", request.bytes.size(),
               kCfgdCommandLimit);
  }
  // A request that did not decode is answered too, with the error reply the outcome starts with.
  send_reply(fd, request, encode_cfgd_answer(outcome.reply));
  if (outcome_is_recorded(outcome) && !recorder(outcome.words, outcome.match->save_level)) {
    log_printf(LOG_ERR, "cannot rewrite %s: the change is not recorded", kBuildrunFile);
  }
  return true;
}

}  // namespace zept::cfgd
