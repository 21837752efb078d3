/*
 * Runs the balancing rounds: each measures the master's load and then either delivers a waiting
 * report or fetches a job from msgcore and dispatches it. The dispatcher shares the table, the
 * choice state and the report with this class, so what lb_send_api records in one round is what
 * take_outcome reads in a later one. pending_ says that a report is owed, and message_id_ names
 * the job it belongs to.
 */
#include "balancer.h"

#include <syslog.h>

#include "debug_log.h"
#include "master_load.h"
#include "system_log.h"
#include "wire/job_reference.h"
#include "wire/lb_message.h"

namespace zept::spreader {

// dispatcher_ is declared after the members it refers to, so they exist when it is built. It reads
// setup_, not the parameter, which has been moved from by then.
Balancer::Balancer(LoadTable& table, MsgcoreLink& msgcore, BalancerSetup setup)
    : table_(table),
      msgcore_(msgcore),
      setup_(std::move(setup)),
      dispatcher_{table_, choice_, report_, setup_.limits, setup_.now} {}

void Balancer::deliver_reply() {
  // Counted first, because take_outcome clears the report.
  int participants = report_.participants();
  std::string text = encode_lb_ok(take_outcome(report_, message_id_, table_), false);
  msgcore_.tell(text);
  debug_printf("debug: %s: %d: %s: total_slaves_participated:%d", __FILE_NAME__, __LINE__, __func__, participants);
  debug_printf("debug: %s: %d: %s: szSMS:[%s]", __FILE_NAME__, __LINE__, __func__, text.c_str());
  pending_ = false;
  message_id_ = 0;
}

double Balancer::round() {
  // Set only by a first round that was not overloaded, so the message goes out at the start of the
  // second round.
  if (lb_up_due_) {
    lb_up_due_ = false;
    msgcore_.tell(encode_lb_up());
  }
  const long queue = setup_.queue_bytes ? setup_.queue_bytes() : 0;
  MasterLoad master = measure_master_load(first_pass_, setup_.modem_count, setup_.modem_bytes, queue);
  debug_printf("debug: %s: %d: %s: imaster_ld:%d...Avail_mod:%d...", __FILE_NAME__, __LINE__, __func__, master.load,
               master.available);
  const bool first = first_pass_;
  first_pass_ = false;

  if (!master.overloaded()) {
    if (pending_) deliver_reply();
    if (first) {
      lb_up_due_ = true;
      return kFirstRoundPause;
    }
    return kIdlePause;
  }

  table_[kMasterEntry].load = master.load;
  int next = lb_get_next_slave(table_, choice_, kWithMaster, setup_.now());
  debug_printf("debug: %s: %d: %s: The next slave: %d", __FILE_NAME__, __LINE__, __func__, next);
  // With no slave to choose, pending_ is left alone and the report waits for a later round.
  if (!is_slave_choice(next)) return kIdlePause;

  std::string request = pending_ ? encode_lb_ok(take_outcome(report_, message_id_, table_), true)
                                 : encode_lb_ok(std::nullopt);
  pending_ = false;
  message_id_ = 0;
  debug_log("debug: Sending LB_OK...\n");
  std::optional<std::string> answer = msgcore_.ask(request, kMsgcoreAnswerWait);
  pending_ = true;
  priority_ = 2;
  if (!answer) {
    log_text(LOG_ERR, "msgcore did not answer LB_OK; asking again next round");
    // The previous report has already been taken and no new job has begun, so the next request
    // must go without a report.
    pending_ = false;
    return kJobPause;
  }
  std::optional<JobReference> job = decode_lb_answer(*answer);
  if (!job) {
    debug_log("debug: NOJOBS from msgcore\n");
    pending_ = false;
    return kJobPause;
  }
  JobNameFields fields = parse_job_name(job->path);
  message_id_ = job->interface_job ? fields.message_id : 0;
  priority_ = fields.priority;
  debug_log(job->interface_job ? "debug: api msg request received\n" : "debug: NON - api msg request received\n");
  debug_printf("debug: The reply from msgcore: szMsg:[%s]", printable_for_log(*answer).c_str());

  // A result of 0 leaves pending_ set: the failed job is reported too, as kLbNoSlave when no slave
  // took a part.
  int result = lb_send_api(dispatcher_, next, job->path, priority_);
  debug_log("debug: Write_Loadtable_to_file Begins\n");
  write_load_table_file(table_);
  debug_log("debug: Write_Loadtable_to_file Ends\n");
  if (result == 0) debug_log("debug: Error in lb_send_api\n");
  return kJobPause;
}

}  // namespace zept::spreader
