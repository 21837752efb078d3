// The balancer's rounds: measure the master, and while it has more work than
// usable modems ask msgcore for a job ("LB_OK", with the previous job's
// report) and hand it to the chosen slave; once it is no longer overloaded,
// deliver a pending report alone ("LB_OK reply ...").
#pragma once

#include <cstdint>
#include <functional>

#include "dispatch.h"
#include "job_report.h"
#include "load_table.h"
#include "msgcore_link.h"
#include "slave_choice.h"

namespace zept::spreader {

// Unit seconds.
inline constexpr double kStartPause = 5;
inline constexpr double kFirstRoundPause = 30;
inline constexpr double kIdlePause = 2;
inline constexpr double kJobPause = 5;
// msgcore answers at once; after this long the round gives up on it.
inline constexpr double kMsgcoreAnswerWait = 30;

struct BalancerSetup {
  int modem_count = 1;
  const unsigned char* modem_bytes = nullptr;  // the key-99 segment
  std::function<long()> queue_bytes;           // the master's queue file size
  ExchangeLimits limits;
  std::function<double()> now = unit_now;
};

class Balancer {
 public:
  Balancer(LoadTable& table, MsgcoreLink& msgcore, BalancerSetup setup);

  // One round; returns the unit seconds to wait before the next.
  double round();

  bool report_pending() const { return pending_; }
  ChoiceState& choice() { return choice_; }
  JobReport& report() { return report_; }

 private:
  void deliver_reply();

  LoadTable& table_;
  MsgcoreLink& msgcore_;
  BalancerSetup setup_;
  ChoiceState choice_;
  JobReport report_;
  Dispatcher dispatcher_;
  bool first_pass_ = true;
  bool lb_up_due_ = false;
  bool pending_ = false;
  uint32_t message_id_ = 0;
  int priority_ = 2;
};

}  // namespace zept::spreader
