// Any template (and page arguments) through the expansion engine and every
// generator of the tag table, with the daemons answered by stubs that reply
// with parts of the input: no crash, no unbounded output.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "page_arguments.h"
#include "tag_table.h"
#include "template_engine.h"

using namespace zept::pagefill;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A root with nothing in it: generators find no files.
  setenv("ZEPT_ROOT", "/nonexistent-zept-fuzz-root", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // First line: page arguments; second: a canned daemon reply; the rest: the template.
  size_t first = input.find('\n');
  if (first == std::string_view::npos) return 0;
  size_t second = input.find('\n', first + 1);
  if (second == std::string_view::npos) return 0;
  std::string arguments_line(input.substr(0, first));
  std::string reply(input.substr(first + 1, second - first - 1));
  std::istringstream words(arguments_line);
  std::vector<std::string> arguments;
  for (std::string word; words >> word;) arguments.push_back(word);

  PageContext page(ModelRecord{}, false);
  page.parameters = page_parameters("/var/xscale/smsPhone.html", arguments).text;
  page.clients.cfgd = [&](std::string_view) { return std::optional<std::string>(reply); };
  page.clients.gui = [&](std::string_view) { return std::optional<std::string>(reply); };
  page.clients.store = [](const std::string&, const std::string&, std::string_view) { return StoreReply{}; };
  TagRunners runners;
  runners.configuration_query = [](std::string_view text, PageContext& p) {
    if (auto r = p.clients.cfgd(text)) p.out += *r;
  };
  runners.generator = run_generator;
  std::istringstream templ{std::string(input.substr(second + 1))};
  expand_template(templ, page, runners, "ZTQUA-X", nullptr);
  if (page.out.size() > 64 * (size + 1024)) __builtin_trap();
  return 0;
}
