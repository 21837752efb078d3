/*
 * Decides what a text triggers and carries it out. process_from_mlink() decodes a transceiver
 * record and passes it to process_received(), which interface requests call directly. There
 * getactionobject() looks up the keyword, checks the sender and returns a Decision, which is
 * counted and then run. Broadcasts are built at once or parked behind a running job, while
 * contact, group and preconfigured message actions go to run_trigger_action(). The time stamp is
 * kept before the decision, because setting the clock reads it.
 */
#include "message_processor.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "api_status.h"
#include "clock_setting.h"
#include "fields.h"
#include "job_queue.h"
#include "received_message.h"
#include "system_log.h"
#include "trigger_counters.h"
#include "trigger_records.h"
#include "trigger_tables.h"
#include "whole_number.h"
#include "wire/received_message.h"

namespace zept::msgcore {
namespace {

constexpr size_t kActionNameLength = 99;
constexpr std::string_view kLoopBackMessage = "TIMESETTINGS_LOOP_BACK_MSG";

// A character that is not a digit counts as encoding 0, so the text is not treated as UCS-2.
int encoding_value(char digit) { return digit >= '0' && digit <= '9' ? digit - '0' : 0; }

// The class of an action name, by its beginning.
int classify_action(std::string_view name, bool from_entry) {
  static constexpr std::pair<std::string_view, int> kClasses[] = {
      {"TRIGGERSMS", kActionBroadcast}, {"DELENTRY", kActionDeleteEntry},
      {"DELGROUP", kActionDeleteGroup}, {"ADDENTRY", kActionAddEntry},
      {"ADDGROUP", kActionAddGroup},    {"ADDPRECONFSMS", kActionAddPreconf},
  };
  // The action words count only when they come from a stored entry. A sender who texts "DELENTRY"
  // without such a keyword being stored gets kActionNothing.
  if (from_entry)
    for (const auto& [word, code] : kClasses)
      if (name.starts_with(word)) return code;
  return name.starts_with(kLoopBackMessage) ? kActionSetClock : kActionNothing;
}

// Keyword and parameters: the text before the first ':' or ';', whichever
// comes first, and the text after it.
struct KeywordSplit {
  std::string_view keyword;
  std::string_view parameters;
  bool separated = false;
};
// "list:name;123" gives the keyword "list" and the parameters "name;123"; later separators stay
// for build_trigger_action() to split. The views point into the text, which must outlive them.
KeywordSplit split_keyword(std::string_view text) {
  size_t at = text.find_first_of(":;");
  if (at == std::string_view::npos) return {text, {}, false};
  return {text.substr(0, at), text.substr(at + 1), true};
}

// The unit's system log for a modem: "modem" for the first, "mlink<N>-modem"
// for the others.
void log_unauthentic_sender(uint8_t modem, std::string_view sender) {
  char ident[32] = "modem";
  if (modem != 0) std::snprintf(ident, sizeof ident, "mlink%d-modem", int{modem});
  // The log identity is changed for this one message and put back below, so that later lines are
  // not logged under another modem's name.
  if (modem != 0) log_open(ident, LOG_LOCAL0);
  std::string text =
      "Received Trigger from Unauthentic Number " + printable_for_log(sender, kSenderLength);
  log_printf(LOG_LOCAL0 | LOG_INFO, "%s: [%s] : %s : [MSG] : %s", "faillog", "FAILED TO", "TRIGGER",
             text.c_str());
  if (modem != 0) log_open("modem", LOG_LOCAL0);
}

class Processor : public MessageProcessor {
 public:
  explicit Processor(ProcessorServices services) : services_(services) {}

  std::optional<BroadcastJob> process_from_mlink(TransceiverReportKind kind, std::string_view text) override;
  ProcessorResult process_received(const ProcessorRecord& record) override;

 private:
  // The default code makes an early return a refusal. Only the member that belongs to the code is
  // filled: broadcast for kActionBroadcast, action for codes from build_trigger_action().
  struct Decision {
    int code = kActionNothing;
    TriggerAction action;
    BroadcastAction broadcast;
  };
  Decision getactionobject(const ProcessorRecord& record);
  std::optional<BroadcastAction> broadcast_object(const ProcessorRecord& record,
                                                  std::string_view entry, const std::string& sender);
  void run_broadcast(const ProcessorRecord& record, const BroadcastAction& broadcast,
                     ProcessorResult& result);

  ProcessorServices services_;
  ClockSetting clock_;
};

// None means a short entry or a refused sender; the decision then keeps kActionNothing. The sender
// parameter is the changed form, used in the job but not for the check.
std::optional<BroadcastAction> Processor::broadcast_object(const ProcessorRecord& record,
                                                           std::string_view entry,
                                                           const std::string& sender) {
  // "TRIGGERSMS", encoding, priority, text, groups, authentication, senders.
  std::vector<std::string> fields = trigger_records::split_fields(std::string(kFieldDelimiter) + std::string(entry));
  // Guards the indexes up to fields[6] used below.
  if (fields.size() < 7) return std::nullopt;
  // An interface request has no number of its own and is checked as "0"; a modem message is
  // checked with its sender as received.
  const std::string_view checked = record.from_modem ? std::string_view(record.sender) : "0";
  if (!broadcast_sender_authorised(fields[5], fields[6], checked)) {
    log_unauthentic_sender(record.modem, checked);
    return std::nullopt;
  }
  BroadcastAction broadcast;
  broadcast.message_id = record.from_modem ? 0 : record.message_id;
  broadcast.modem = record.modem;
  broadcast.encoding = leading_number_or_zero(fields[1]);
  broadcast.priority = leading_number_or_zero(fields[2]);
  broadcast.text = fields[3];
  broadcast.sender = sender;
  broadcast.groups = fields[4];
  return broadcast;
}

Processor::Decision Processor::getactionobject(const ProcessorRecord& record) {
  Decision decision;
  if (record.from_modem && record.modem > 7)
    log_printf(LOG_DEBUG, "debug: %s: %d: %s: Invalid modem index", __FILE_NAME__, __LINE__, __func__);
  const int encoding = encoding_value(record.encoding);
  // Sender and text end at the first NUL and are then cut to their limits. Without a NUL, find()
  // gives npos and substr keeps the whole string.
  const std::string as_received = record.sender.substr(0, record.sender.find('\0')).substr(0, kSenderLength);
  std::string text = record.text.substr(0, record.text.find('\0')).substr(0, kProcessedTextLength);
  // Actions and broadcasts get the changed sender, while authorisation uses as_received, since the
  // change can overwrite a real first digit.
  const std::string sender = changed_sender(as_received);
  log_printf(LOG_DEBUG, "msgcore sender_number - %s", printable_for_log(sender).c_str());
  log_printf(LOG_DEBUG, "msgcore sms_text - %s",
             printable_for_log(text, kProcessedTextLength).c_str());
  // This has to come before the split: in hexadecimal text "003a" holds no ':' and the keyword
  // would run on into its parameters.
  if (encoding >= 2) text = restore_separators(text);

  // The split holds views into text, so text must not change from here on.
  KeywordSplit split = split_keyword(text);
  std::optional<std::string> entry = get_trigger_entry_from_file(split.keyword, encoding);
  // Without an entry the keyword itself is the name, which lets the loop-back message work without
  // being stored as a trigger.
  std::string_view action_name =
      entry ? std::string_view(*entry).substr(0, entry->find(kFieldDelimiter))
            : split.keyword.substr(0, kActionNameLength);
  const int action_class = classify_action(action_name, entry.has_value());
  // Action entries: action word, authentication, encoding.
  std::vector<std::string> action_fields =
      entry && action_class != kActionBroadcast
          ? trigger_records::split_fields(std::string(kFieldDelimiter) + *entry + std::string(kFieldDelimiter))
                                                : std::vector<std::string>{};
  // Classes outside this range pass authorised() unchecked. Broadcasts are checked later in
  // broadcast_object(), so a new action class must lie inside the range or bring its own check.
  const bool action_trigger = action_class >= kActionDeleteEntry && action_class <= kActionAddPreconf;
  auto authorised = [&](std::string_view who) {
    return !action_trigger ||
           action_sender_authorised(action_fields.size() > 1 ? action_fields[1] : "", who);
  };

  if (record.from_modem) {
    if (!authorised(as_received)) {
      log_printf(LOG_INFO, "trigger refused: sender %s is not an authorised sender",
                 printable_for_log(as_received).c_str());
      return decision;
    }
  } else {
    // Without a modem, the sender field holds the interface code, not a number.
    const int requested = leading_number_or_zero(record.sender);
    if (requested == 2) {
      if (action_class != kActionBroadcast) {
        count_refusal(kRefusedRequestOffset);
        return decision;
      }
    } else if (requested == 3) {
      // A broadcast keyword in an action request raises two counters, the general one and its own.
      if (action_class == kActionBroadcast) {
        count_refusal(kRefusedRequestOffset);
        count_refusal(kRefusedBroadcastKeywordOffset);
        return decision;
      }
      if (!authorised("0")) return decision;
    } else {
      // Only the two interface codes come without a modem.
      log_printf(LOG_WARNING, "processor record without modem from [%s] refused",
                 printable_for_log(record.sender).c_str());
      return decision;
    }
  }

  switch (action_class) {
    case kActionBroadcast:
      // Dereferencing entry is valid here, because classify_action() gives kActionBroadcast only
      // for a stored entry.
      if (std::optional<BroadcastAction> broadcast = broadcast_object(record, *entry, sender)) {
        decision.code = kActionBroadcast;
        decision.broadcast = std::move(*broadcast);
      }
      break;
    case kActionSetClock:
      // Makes later loop-back messages do nothing once the clock is set. After a failed attempt
      // the flag is still down, so the next one tries again with its own stamp.
      decision.code = clock_.clock_set() ? kActionNothing : kActionSetClock;
      break;
    case kActionNothing:
      break;
    default: {
      ActionParameters parameters;
      parameters.action_class = action_class;
      parameters.parameters = split.parameters;
      parameters.ucs2 = encoding >= 2;
      parameters.sender = sender;
      parameters.trigger_encoding = action_fields.size() > 2 ? leading_number_or_zero(action_fields[2]) : 0;
      decision.action = build_trigger_action(parameters);
      // The builder can narrow the class: a delete-entry trigger with only a name becomes
      // kActionDeleteName, and one with ";123" becomes kActionDeleteNumber.
      decision.code = decision.action.code;
    }
  }
  return decision;
}

void Processor::run_broadcast(const ProcessorRecord& record, const BroadcastAction& broadcast,
                              ProcessorResult& result) {
  if (!services_.queue.job_in_progress()) {
    result.broadcast = services_.broadcasts.build_broadcast(broadcast, record.user, JobDestination::transceiver);
    return;
  }
  // The transceiver is busy: the broadcast waits in the queue.
  std::string pending = services_.broadcasts.write_pending_record(broadcast);
  // With parked still false, callers do not take the broadcast for a queued one.
  if (pending.empty()) return;
  result.parked = true;
  result.broadcast.message_id = broadcast.message_id;
  services_.queue.queue_broadcast(pending, record.from_modem, record.user, broadcast.priority,
                                  broadcast.message_id);
}

ProcessorResult Processor::process_received(const ProcessorRecord& input) {
  // A copy, because the user is replaced for modem messages, which always run as "admin".
  ProcessorRecord record = input;
  if (record.from_modem) record.user = "admin";
  Decision decision = getactionobject(record);
  ProcessorResult result;
  // The code tells what was chosen, not how it went: a failed set_clock() still returns
  // kActionSetClock.
  result.code = decision.code;
  count_trigger(decision.code);
  switch (decision.code) {
    case kActionBroadcast:
      run_broadcast(record, decision.broadcast, result);
      break;
    case kActionSetClock:
      clock_.set_clock();
      break;
    case kActionNothing:
      std::fprintf(stderr, "%s()\n", "do_nothing");
      break;
    default:
      run_trigger_action(decision.action);
  }
  return result;
}

std::optional<BroadcastJob> Processor::process_from_mlink(TransceiverReportKind kind, std::string_view text) {
  // The event loop hands an outcome on from its "api" part.
  if (kind == TransceiverReportKind::other && text.starts_with("api")) kind = TransceiverReportKind::interface_outcome;
  switch (kind) {
    case TransceiverReportKind::interface_outcome:
      process_interface_outcome(services_.status, text);
      return std::nullopt;
    case TransceiverReportKind::received_message:
      break;
    default:
      // Only received messages and interface outcomes come from the
      // transceiver; anything else would be a record without a real sender.
      log_printf(LOG_DEBUG, "debug: transceiver message not processed: [%s]",
                 printable_for_log(text, 80).c_str());
      return std::nullopt;
  }
  std::optional<ReceivedRecord> message = decode_received_record(text);
  if (!message) {
    // A record cut short has no class: its text cannot be read right.
    log_printf(LOG_DEBUG, "debug: received message record not processed: [%s]",
               printable_for_log(text, 80).c_str());
    return std::nullopt;
  }
  // Kept for each decoded message, trigger or not, and before process_received(), where
  // set_clock() may use it.
  clock_.remember(message->date, message->time);
  ProcessorRecord record;
  record.from_modem = true;
  record.modem = static_cast<uint8_t>(message->modem);
  record.encoding = message->enc_class[0];
  record.sender = std::move(message->sender);
  record.text = std::move(message->text);
  log_printf(LOG_DEBUG, "debug: %s: %d: %s: before message processor buff:[ %s]", __FILE_NAME__,
             __LINE__, __func__, printable_for_log(text, 511).c_str());
  ProcessorResult result = process_received(record);
  // A parked job is already in the queue and returning it would send it twice; an empty path
  // leaves nothing to send.
  if (result.code == kActionBroadcast && !result.parked && !result.broadcast.job_path.empty())
    return result.broadcast;
  return std::nullopt;
}

}  // namespace

// The length stays the same except for an empty sender: "2" and "" both become "0", which the
// trigger actions treat as no number to fall back on.
std::string changed_sender(std::string_view sender) {
  std::string changed(sender);
  if (leading_number_or_zero(sender) <= 3) {
    if (changed.empty())
      changed = "0";
    else
      changed[0] = '0';
  }
  return changed;
}

// The processor keeps the references in services, so the queue, the builder and the recorder must
// outlive it.
std::unique_ptr<MessageProcessor> make_message_processor(ProcessorServices services) {
  return std::make_unique<Processor>(services);
}

}  // namespace zept::msgcore
