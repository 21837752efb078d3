// cfgd: the configuration command service. Loads the grammar once, then
// answers one command datagram at a time on 127.0.0.1:32000.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "command_service.h"
#include "datagram.h"
#include "grammar_loader.h"
#include "handler_table.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"
#include "wire/endpoints.h"

using namespace zept;
using namespace zept::cfgd;

namespace {

constexpr const char* kGrammarFile = "/etc/cmsemantics.conf";

GrammarTree load_or_report() {
  GrammarLoad load = load_grammar_file(unit_path(kGrammarFile), kHandlerCount);
  if (!load.error.empty()) {
    std::string where = load.error_line > 0 ? " line " + std::to_string(load.error_line) : "";
    std::fprintf(stderr, "cfgd: %s%s: %s; every command is answered ERROR\n", kGrammarFile,
                 where.c_str(), load.error.c_str());
    log_printf(LOG_ERR, "%s%s: %s; every command is answered ERROR", kGrammarFile, where.c_str(),
               load.error.c_str());
  } else if (load.lines_bound < kHandlerCount) {
    log_printf(LOG_WARNING, "%s binds %zu of the %zu handlers", kGrammarFile, load.lines_bound,
               kHandlerCount);
  }
  return std::move(load.tree);
}

volatile std::sig_atomic_t stop_requested = 0;

void request_stop(int) { stop_requested = 1; }

// SIGTERM ends cfgd between requests, so a change answered is also recorded.
void stop_between_requests_on_sigterm() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: the wait for the next request ends
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main() {
  use_c_locale();
  std::signal(SIGPIPE, SIG_IGN);
  stop_between_requests_on_sigterm();
  log_open("cfgd", LOG_DAEMON);

  GrammarTree tree = load_or_report();
  CfgdContext context;
  context.model = read_unit_model();

  UniqueFd socket = bind_udp_loopback(endpoints::kCfgdPort);
  if (!socket.valid()) {
    std::perror("cfgd: cannot bind 127.0.0.1:32000");
    return 1;
  }
  const auto& handlers = handler_table();
  while (!stop_requested) serve_one_request(socket.get(), tree, handlers, context);
  return 0;
}
