// Any request datagram through cfgd: decoding, matching against the unit's
// grammar and the bound handler, in a scratch unit root (ZEPT_ROOT) with the
// factory settings files, and the buildrun recording. Run in its own
// namespaces: handlers start outside commands.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "command_service.h"
#include "grammar_loader.h"
#include "handler_table.h"
#include "wire/cfgd_command.h"

using namespace zept;
using namespace zept::cfgd;

namespace {

GrammarTree* tree = nullptr;
CfgdContext* context = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char root_template[] = "/tmp/cfgd-fuzz-XXXXXX";
  const char* root = mkdtemp(root_template);
  if (root == nullptr) return 1;
  std::string make_root = std::string(ZEPT_SOURCE_DIR) + "/scripts/mkroot " + root + " >/dev/null 2>&1";
  if (std::system(make_root.c_str()) != 0) std::fprintf(stderr, "cfgd_command_fuzz: mkroot failed\n");
  setenv("ZEPT_ROOT", root, 1);
  setenv("ZEPT_TIME_SCALE", "0.0001", 1);
  GrammarLoad load = load_grammar_file(std::string(ZEPT_SOURCE_DIR) + "/platform/etc/cmsemantics.conf",
                                       kHandlerCount);
  if (!load.error.empty()) return 1;
  tree = new GrammarTree(std::move(load.tree));
  context = new CfgdContext();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view datagram(reinterpret_cast<const char*>(data), size);
  auto text = decode_cfgd_command(datagram);
  if (!text) return 0;
  CommandOutcome outcome = run_command(*tree, handler_table(), *text, *context);
  if (outcome.reply.size() > kCfgdCommandLimit) __builtin_trap();
  if (encode_cfgd_answer(outcome.reply).size() != kCfgdAnswerSize) __builtin_trap();
  if (outcome_is_recorded(outcome)) record_command(outcome.words, outcome.match->save_level);
  return 0;
}
