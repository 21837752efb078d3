// formgate: the CGI program every form of the web pages posts to. One run
// answers one POST: the body on standard input, the answer on standard
// output.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "cgi_common_api.h"
#include "form_decoding.h"
#include "form_handler.h"
#include "shell.h"
#include "system_log.h"

using namespace zept;
using namespace zept::formgate;

int main(int argc, char** argv) {
  use_c_locale();
  std::signal(SIGPIPE, SIG_IGN);
  log_open("formgate", LOG_USER);
  log_printf(LOG_DEBUG, "debug: formgate: main(argc:%d, argv:%p)", argc, static_cast<void*>(argv));
  for (int i = 0; i < argc; ++i) log_printf(LOG_DEBUG, "debug: formgate: main: argv[%d]:[%s]", i, argv[i]);

  std::ios::sync_with_stdio(false);
  PostedForm form = read_posted_form(std::cin, content_length_of(std::getenv("CONTENT_LENGTH")));
  const char* remote_address = std::getenv("REMOTE_ADDR");
  auto send = [](const std::string& command, int userid, bool no_wait) {
    return cli_set_parameter(command, userid, no_wait);
  };
  auto write = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };
  handle_post(form, remote_address ? remote_address : "", send, write);
  return 0;
}
