/*
 * Turns one job file into request lines and sends them to slaves. lb_send_api takes the job, plans
 * a part of the recipients, tries it on one slave after another until one accepts, then plans the
 * next part from where the last ended. Each attempt updates the slave's load entry, and accepted
 * parts are marked in the report that the balancer later sends to msgcore.
 */
#include "dispatch.h"

#include <syslog.h>

#include <algorithm>

#include "debug_log.h"
#include "slave_request.h"
#include "system_log.h"
#include "unit_path.h"

namespace zept::spreader {
namespace {

// Covers the entries with status 1 and the current slave whatever its status, since the part is
// sent to that one first.
size_t longest_head(const LoadTable& table, int current, int encoding, int priority) {
  size_t longest = 0;
  for (int i = 0; i < kSlaves; ++i) {
    const LoadEntry& entry = table[static_cast<size_t>(i)];
    if (entry.status != 1 && i != current) continue;
    longest = std::max(longest, request_head({entry.username, entry.password, encoding, priority}).size());
  }
  return longest;
}

void log_unsent(size_t count, const std::string& job_path) {
  if (count == 0) return;
  log_printf(LOG_ERR, "%zu recipients of %s not sent: no slave took them", count,
             printable_for_log(job_path).c_str());
}

}  // namespace

// Fills a part until the next number would exceed kRequestLimit or fewer than kBudgetReserve
// characters remain. With 65 left, a 12-character item still goes in, leaves 53 and closes the
// part.
RequestPart plan_request_part(const std::vector<std::string>& recipients, size_t from, size_t head_size,
                              size_t text_size) {
  RequestPart part;
  long budget = static_cast<long>(kRequestLimit) - static_cast<long>(head_size + text_size);
  size_t i = from;
  while (i < recipients.size()) {
    const std::string& number = recipients[i];
    if (!is_listable_number(number)) {
      log_printf(LOG_ERR, "recipient \"%s\" cannot be listed in a request, left out",
                 printable_for_log(number, 60).c_str());
      // Moving past the number here also keeps it out of the next part, which starts at `end`.
      ++i;
      continue;
    }
    std::string item = recipient_item(number);
    if (request_line_size(head_size, part.items.size() + item.size(), text_size) > kRequestLimit) {
      // Only a part that is still empty is too long; otherwise the number simply waits for the
      // next part.
      if (part.taken == 0) part.too_long = true;
      break;
    }
    part.items += item;
    ++part.taken;
    ++i;
    budget -= static_cast<long>(item.size());
    // Tested after adding, so a long text that leaves less than the reserve can still carry one
    // recipient.
    if (budget < kBudgetReserve) break;
  }
  part.end = i;
  part.split = !part.too_long && i < recipients.size();
  return part;
}

void update_slave_load(Dispatcher& d, int slave, const SlaveAnswer& answer) {
  if (answer.kind != SlaveAnswerKind::accepted) {
    debug_log(slave_answer_complaint(answer.kind));
    return;
  }
  record_good_answer(d.table[static_cast<size_t>(slave)], answer.load, d.now());
  // A full id list only loses the id: the load is already recorded and the part still counts as
  // accepted.
  if (!d.report.add_message_id(slave, answer.message_id))
    log_printf(LOG_ERR, "slave%d: more than %zu message ids for one job; id %u not kept", slave + 1,
               kMessageIdsPerSlave, answer.message_id);
}

int lb_send_api(Dispatcher& d, int slave, const std::string& job_path, int priority) {
  // Checked before take_slave_job, which deletes the file it reads.
  if (!is_request_file_path(job_path)) {
    log_printf(LOG_ERR, "job path \"%s\" is outside the temporary directories; refused",
               printable_for_log(job_path).c_str());
    return 0;
  }
  std::string why;
  std::optional<SlaveJob> job = take_slave_job(job_path, why);
  // A reason may come together with a usable job, when only the last recipient record was cut
  // short; that is a warning and the job goes on.
  if (!why.empty())
    log_printf(job ? LOG_WARNING : LOG_ERR, "%s: %s", printable_for_log(job_path).c_str(), why.c_str());
  if (!job) return 0;

  const std::string text = request_text(job->encoding, job->text);
  int result = 0;
  int current = slave;
  size_t next = 0;
  while (true) {
    RequestPart part = plan_request_part(job->recipients, next, longest_head(d.table, current, job->encoding, priority),
                                         text.size());
    if (part.too_long) {
      log_printf(LOG_ERR, "%s: the text (%zu characters) leaves no room for a recipient in a request",
                 printable_for_log(job_path).c_str(), text.size());
      log_unsent(job->recipients.size() - next, job_path);
      break;
    }
    // No listable recipient is left. The result stays 0 if nothing was sent before, and 1 after
    // accepted parts.
    if (part.taken == 0) {
      debug_log("debug: No numbers Exist in file from msgcore\n");
      break;
    }
    next = part.end;

    bool accepted = false;
    for (int attempt = 1;; ++attempt) {
      LoadEntry& entry = d.table[static_cast<size_t>(current)];
      // Built anew for each attempt, because the login in the head differs between slaves while
      // the recipients and text stay the same.
      std::string line =
          request_line(request_head({entry.username, entry.password, job->encoding, priority}), part.items, text);
      SlaveExchange exchange = send_tcp_msg(entry.ip, entry.port, line, d.limits);
      debug_log("debug: reply from slave: " + printable_for_log(exchange.text, 400) + "\n");
      if (exchange.code >= 0 && !exchange.text.empty()) update_slave_load(d, current, exchange.answer);
      if (exchange.code < 0 && !exchange.text.empty()) debug_log(slave_answer_complaint(exchange.answer.kind));
      if (exchange.code >= 0) {
        count_accepted_part(entry);
        accepted = true;
        result = 1;
      } else if (exchange.code == kLoginRefused) {
        record_refusal(entry, d.now());
      } else {
        debug_log("debug: Setting the error indicator\n");
        record_failure(entry, d.now());
      }
      write_job_stats_file(d.table);
      if (accepted) break;
      // Leaves before choosing another slave, as the fifth failure has no further attempt to use
      // it.
      if (attempt == kAttemptsPerPart) break;
      current = lb_get_next_slave(d.table, d.choice, kSlavesOnly, d.now());
      if (!is_slave_choice(current)) {
        debug_log("debug: Max attempt Reached \n");
        break;
      }
    }
    if (!accepted) {
      result = 0;
      // `next` already lies behind the failed part, so its numbers are added back. With 50
      // recipients, 20 sent and a failed part of 20, next is 40 and 20 + 50 - 40 = 30 are unsent.
      log_unsent(part.taken + job->recipients.size() - next, job_path);
      break;
    }
    // `current` is the slave that accepted, which after retries need not be the one the part was
    // first meant for.
    d.report.mark_participating(current);
    if (!part.split) {
      debug_log("debug: Api Split is not happening \n");
      break;
    }
    current = lb_get_next_slave(d.table, d.choice, kSlavesOnly, d.now());
    if (!is_slave_choice(current)) {
      result = 0;
      log_unsent(job->recipients.size() - next, job_path);
      break;
    }
  }
  debug_log("debug: Insid ret_para Part\n");
  return result;
}

}  // namespace zept::spreader
