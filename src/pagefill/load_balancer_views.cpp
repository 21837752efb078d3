// The load balancer's slave table: each slave's load and the jobs it took,
// as the balancer last wrote them, shown only while this unit is an enabled
// master.
#include <fstream>
#include <string>
#include <vector>

#include "page_output.h"
#include "statistics_pages.h"
#include "unit_path.h"

namespace zept::pagefill {
namespace {

constexpr const char* kLoadBalancerConfig = "/var/config/lb_conf";
constexpr const char* kSlaveJobStats = "/var/tmp/ld_n_job_stats";

// Splits at each single blank and keeps empty words, so "a  b" gives "a", "" and "b". Even an
// empty line yields one empty word, which is why callers may read the first element without a size
// check.
std::vector<std::string> words(const std::string& line) {
  std::vector<std::string> split;
  size_t position = 0;
  while (position <= line.size()) {
    size_t end = line.find(' ', position);
    if (end == std::string::npos) end = line.size();
    split.push_back(line.substr(position, end - position));
    position = end + 1;
  }
  return split;
}

// std::getline removes only the newline, so a line ended by "\r\n" would otherwise carry the "\r"
// into its last word.
void strip_line_end(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

// The text goes out unescaped, so pass only fixed strings.
void one_cell_table(std::string& out, bool heading, const char* text) {
  out += "<table class=\"lb_stats\">\n<tr>";
  out += heading ? "<th class=\"heading\">" : "<td class=\"normal\">";
  out += text;
  out += heading ? "</th>" : "</td>";
  out += "</tr>\n</table>\n";
}

void slave_table(std::string& out) {
  out += "<table class=\"lb_stats\">\n<tr><th class=\"heading\">Slaves</th><th class=\"heading\">Load</th>"
         "<th class=\"heading\"> Jobs Distributed</th></tr>\n";
  // If this file cannot be opened the loop ends at once and the table shows just its headings.
  std::ifstream stats(unit_path(kSlaveJobStats));
  std::string line;
  int row = 1;
  while (std::getline(stats, line)) {
    strip_line_end(line);
    if (line.empty()) continue;
    std::vector<std::string> fields = words(line);
    // Fixes each row at three cells: a line with two words gets an empty third cell, and words
    // past the third are dropped.
    fields.resize(3);
    // The number advances only for printed rows, so blank lines leave no gap in it.
    print_row_start(out, row++);
    for (const std::string& field : fields) print_plain_cell(out, html_escape(field));
    out += "</tr>\n";
  }
  out += "</table>\n";
}

}  // namespace

void lb_ldjob_stats(const TagTokens&, PageContext& page) {
  std::ifstream config(unit_path(kLoadBalancerConfig));
  if (!config) {
    one_cell_table(page.out, true, "Unable to Determine Master or Slave");
    return;
  }
  std::string first_line;
  // The file opened but holds no line; the same text is shown in a plain cell instead of a
  // heading.
  if (!std::getline(config, first_line)) {
    one_cell_table(page.out, false, "Unable to Determine Master or Slave");
    return;
  }
  strip_line_end(first_line);
  std::vector<std::string> role = words(first_line);
  // The size test must come before role[1] is read. The second word need only begin with "enable":
  // "master enable" shows the table, while "master" alone or "slave enable" gets the message.
  if (role[0] == "master" && role.size() > 1 && role[1].rfind("enable", 0) == 0) {
    slave_table(page.out);
  } else {
    page.out += "Statistics Not Available As Master is Disabled\n";
  }
}

}  // namespace zept::pagefill
