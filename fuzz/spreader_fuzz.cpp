// The load balancer's readers of outside text: a slave's answer (first byte
// 'a'), lb_conf and its changed line (first byte 'c') and the job file msgcore
// hands over (any other first byte).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "job_intake.h"
#include "load_table.h"
#include "slave_answer.h"
#include "wire/lb_conf.h"

namespace {

using namespace zept;
using namespace zept::spreader;

void check(bool condition) {
  if (!condition) std::abort();
}

void answer(std::string_view text) {
  SlaveAnswer parsed = parse_slave_answer(text);
  if (parsed.kind == SlaveAnswerKind::accepted) check(parsed.load >= 0 && parsed.load <= 32767);
  if (text.size() > kSlaveAnswerLimit) check(parsed.kind == SlaveAnswerKind::too_long);
}

void conf(std::string_view text) {
  LbConf read = decode_lb_conf(text);
  LoadTable table;
  for (const LbSlaveLineRead& slave : read.slaves) {
    check(slave.slave.has_value() == (slave.error == LbLineError::none));
    if (!slave.slave) continue;
    check(slave.slave->number >= 1 && slave.slave->number <= kLbSlaveCount);
    check(is_dotted_ipv4(slave.slave->address) && slave.slave->port >= 1);
    // What is written reads back the same.
    LbSlaveLineRead again = decode_lb_slave_line(encode_lb_slave_line(*slave.slave));
    check(again.slave && again.slave->username == slave.slave->username &&
          again.slave->password == slave.slave->password && again.slave->port == slave.slave->port);
    apply_slave_line(table, *slave.slave);
  }
  for (std::string_view line : lb_conf_lines(text)) {
    decode_lb_master_line(line);
    lb_line_name(line);
  }
  job_stats_text(table);
  load_table_text(table);
}

void job(std::string_view bytes) {
  std::string why;
  std::optional<SlaveJob> read = decode_slave_job(bytes, why);
  if (read) check(read->encoding >= 0 && read->encoding <= 4 && read->text.size() + 12 <= bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] == 'a') {
    answer(input);
  } else if (data[0] == 'c') {
    conf(input);
  } else {
    job(input);
  }
  return 0;
}
