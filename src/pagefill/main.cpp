// pagefill: renders one administration page. The web server runs it with the
// template's path and the page arguments; the page body goes to standard
// output. A "/sendmsg" path forwards an HTTP send request instead.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "page_arguments.h"
#include "page_context.h"
#include "parsing.h"
#include "send_forwarding.h"
#include "shell.h"
#include "system_log.h"
#include "tag_table.h"
#include "template_engine.h"
#include "unit_clients.h"
#include "unit_path.h"

using namespace zept;
using namespace zept::pagefill;

namespace {

void write_out(PageContext& page) {
  std::fwrite(page.out.data(), 1, page.out.size(), stdout);
  page.out.clear();
}

// The last request, for diagnostics: the argument count and the arguments.
void trace_request(int argc, char** argv) {
  std::ofstream trace(unit_path("/var/run/pagefill_test"), std::ios::trunc);
  trace << "argc - " << argc << "\n";
  for (int i = 0; i < argc; ++i) trace << argv[i] << " ";
  trace << "\n";
}

std::string model_text() {
  char model[64] = {};
  detect_model_no(model, sizeof model);
  std::string text(model);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  use_c_locale();
  log_open("pagefill", LOG_USER);
  trace_request(argc, argv);
  if (argc < 2) {
    std::printf("Error: Too few argument(s)\nUsage: pagefill <source.html> [...]\n");
    return 0;
  }
  const std::string template_path = argv[1];
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  PageContext page(read_model_record(), read_wifi_independent_subnet());

  PageParameters parameters = page_parameters(template_path, arguments);
  if (parameters.send_request) {
    forward_send_request(arguments, page.user_id());
    return 0;
  }
  page.parameters = parameters.text;
  if (parameters.trace) {
    std::ofstream(unit_path("/var/run/pagefill_test"), std::ios::app) << parameters.text << "\n";
  }

  // Read whole and closed before any generator starts a program: the stream
  // is not opened close-on-exec.
  std::istringstream input;
  {
    std::ifstream file(unit_path(template_path), std::ios::binary);
    if (!file) {
      std::printf("Unable to open : %s", template_path.c_str());
      return 0;
    }
    input.str(std::string(std::istreambuf_iterator<char>(file), {}));
  }
  TagRunners runners;
  runners.configuration_query = [](std::string_view text, PageContext& p) {
    if (auto reply = p.clients.cfgd(text)) p.out += *reply;
  };
  runners.generator = run_generator;
  expand_template(input, page, runners, model_text(), write_out);
  write_out(page);
  return 0;
}
