// lb_send_api: a job file turned into request parts for the slaves, each
// sent to the chosen slave and, when that fails, to others (five attempts a
// part); a recipient list too long for one request goes in parts to
// successive slaves.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "job_intake.h"
#include "job_report.h"
#include "load_table.h"
#include "slave_choice.h"
#include "slave_connection.h"

namespace zept::spreader {

inline constexpr int kAttemptsPerPart = 5;
// Below this many characters left, a request takes no further recipient.
inline constexpr long kBudgetReserve = 60;

struct Dispatcher {
  LoadTable& table;
  ChoiceState& choice;
  JobReport& report;
  ExchangeLimits limits;
  std::function<double()> now = unit_now;
};

// One request's share of the recipients, from `from` on.
struct RequestPart {
  std::string items;  // recipient_item()s
  size_t end = 0;     // the first recipient not in this part
  size_t taken = 0;   // numbers in it
  bool split = false;  // recipients are left for a further part
  bool too_long = false;  // not even one number fits beside the text
};
// `head_size` is the longest request head any slave may get (a part that is
// sent again elsewhere keeps its recipients).
RequestPart plan_request_part(const std::vector<std::string>& recipients, size_t from, size_t head_size,
                              size_t text_size);

// Takes a good answer into the slave's entry and the report.
void update_slave_load(Dispatcher& d, int slave, const SlaveAnswer& answer);

// 1 when every part was taken, 0 otherwise. The job file is gone afterwards
// (a path outside the temporary directories is refused and left alone).
int lb_send_api(Dispatcher& d, int slave, const std::string& job_path, int priority);

}  // namespace zept::spreader
