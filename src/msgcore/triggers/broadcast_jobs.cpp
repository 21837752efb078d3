/*
 * Turns a broadcast action into a job file plus an outbox record. An action goes straight to
 * build_broadcast, or is parked as a text record by write_pending_record and read back later by
 * build_queued_broadcast, which then takes the same path. write_sender_copy reads such a record
 * too, but writes a send request addressed to the sender alone. Failures show as an empty path, so
 * callers must test it before using a result.
 */
#include "broadcast_jobs.h"

#include <cerrno>
#include <cstring>

#include "address_book.h"
#include "fields.h"
#include "file_write.h"
#include "outbox_handover.h"
#include "recipient_set.h"
#include "system_log.h"
#include "temp_files.h"
#include "unit_path.h"
#include "whole_number.h"
#include "wire/job_file.h"
#include "wire/job_reference.h"
#include "wire/outbox_record.h"
#include "wire/request_file.h"

namespace zept::msgcore {
namespace {

// Splits off the text before the next ")|("; none when there is none.
std::optional<std::string_view> take_record_field(std::string_view& rest) {
  // Without a delimiter `rest` is left untouched; otherwise it moves past the delimiter, so
  // repeated calls walk through the record.
  size_t end = rest.find(kRequestDelimiter);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end + kRequestDelimiter.size());
  return field;
}

std::string without_carriage_returns(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// Holds only a reference to the address book, which must outlive the builder.
class Builder : public BroadcastBuilder {
 public:
  explicit Builder(const AddressBook& book) : book_(book) {}

  BroadcastJob build_broadcast(const BroadcastAction& action, const std::string& user,
                               JobDestination destination) override;
  BroadcastJob build_queued_broadcast(const std::string& record_path, bool from_sms,
                                      const std::string& user, int priority,
                                      JobDestination destination) override;
  std::string write_pending_record(const BroadcastAction& action) override;
  std::string write_sender_copy(const std::string& record_path) override;

 private:
  std::optional<BroadcastAction> read_record(const std::string& record_path) const;
  const AddressBook& book_;
};

// job_path and has_recipients are set only at the very end, so every early return means that
// nothing was filed, though the message id and modem are already filled in.
BroadcastJob Builder::build_broadcast(const BroadcastAction& action, const std::string& user,
                                      JobDestination destination) {
  BroadcastJob job;
  job.message_id = action.message_id;
  job.modem_index = action.modem;
  // A sender of "0" or an empty one means there is nobody to answer. For other destinations the
  // sender is left out here.
  const bool sender_first =
      action.sender != "0" && !action.sender.empty() && destination == JobDestination::transceiver;

  OutboxRecord record;
  record.handler = outbox_handler_for(destination);
  record.enc_type = action.encoding;
  record.msgid = action.message_id;
  record.text = without_carriage_returns(action.text);
  record.user = user;
  if (sender_first) record.recipients += "," + action.sender;

  RecipientSet members;
  for (std::string_view name : split_ended_fields(action.groups, kListDelimiter)) {
    if (name.empty() || name == "[null]") continue;
    // Added before the lookup, so the record also names groups that do not exist.
    record.recipients += ',';
    record.recipients += name;
    const ContactGroup* group = book_.groups().find(name);
    if (!group) {
      log_printf(LOG_INFO, "broadcast: group [%.*s] does not exist", static_cast<int>(name.size()),
                 name.data());
      continue;
    }
    // A false from add_looked_up ends this group only; the next group is still tried.
    for (const Contact* member : group->members)
      if (!members.add_looked_up(book_.number_of(*member))) break;
  }

  // The sender first; a sender who is also a member is not sent to twice.
  if (sender_first) {
    // With sender 555 and members 555 and 666, the set shrinks to 666 and the job lists 555, 666:
    // two recipients, not three.
    auto member = members.numbers().find(std::string_view(action.sender));
    if (member != members.numbers().end()) members.erase(member);
  }
  // Counted after the sender is erased and before move_numbers_to takes the numbers out of the
  // set.
  const size_t count = members.size() + (sender_first ? 1 : 0);
  if (count == 0) {
    log_printf(LOG_INFO, "broadcast of message %u: no recipients, nothing sent", action.message_id);
    return job;
  }
  JobFile file;
  file.encoding = action.encoding;
  file.text = record.text;
  if (sender_first) file.recipients.push_back(action.sender);
  members.move_numbers_to(file.recipients);

  const std::string job_path =
      new_suffixed_name("file", job_name_suffix(action.message_id, action.modem, action.priority));
  if (job_path.empty()) {
    log_printf(LOG_ERR, "no temporary name for a broadcast job: %s", std::strerror(errno));
    return job;
  }
  if (!create_new_file(job_path, encode_job_file(file))) {
    log_printf(LOG_ERR, "cannot write broadcast job %s: %s", job_path.c_str(), std::strerror(errno));
    return job;
  }

  // Filed only after the job file has been written, so no record points to a job that could not be
  // created.
  outbox_handover().file_record(record, destination, job_path);
  job.job_path = job_path;
  job.has_recipients = true;
  return job;
}

// The path must obey the request file rule before anything is opened. An unreadable file and a
// malformed record both give none, with different log lines.
std::optional<BroadcastAction> Builder::read_record(const std::string& record_path) const {
  std::string bytes;
  if (!is_request_file_path(record_path) ||
      !read_regular_file(unit_path(record_path), kRequestReadLimit, bytes, true)) {
    log_printf(LOG_WARNING, "queued broadcast %s cannot be read", record_path.c_str());
    return std::nullopt;
  }
  std::optional<BroadcastAction> action = parse_broadcast_record(bytes);
  if (!action) log_printf(LOG_WARNING, "queued broadcast %s is malformed", record_path.c_str());
  return action;
}

BroadcastJob Builder::build_queued_broadcast(const std::string& record_path, bool, const std::string& user,
                                             int priority, JobDestination destination) {
  std::optional<BroadcastAction> action = read_record(record_path);
  if (!action) return {};
  // The record does not carry a priority, so without this line the default of 2 would be used. The
  // unnamed flag has no influence on the job.
  action->priority = priority;
  return build_broadcast(*action, user, destination);
}

std::string Builder::write_pending_record(const BroadcastAction& action) {
  // The file name uses modem 0 whatever the action says; the real modem index is kept inside the
  // record.
  const std::string path =
      std::string(kPendingBroadcastStem) + job_name_suffix(action.message_id, 0, action.priority);
  if (!recreate_file(path, encode_broadcast_record(action))) {
    log_printf(LOG_ERR, "cannot park broadcast in %s: %s", path.c_str(), std::strerror(errno));
    return "";
  }
  return path;
}

std::string Builder::write_sender_copy(const std::string& record_path) {
  std::optional<BroadcastAction> action = read_record(record_path);
  if (!action) return "";
  SendRequest copy;
  copy.user = "admin";
  copy.encoding = action->encoding;
  copy.text = action->text;
  // The sender field may hold several numbers, split at quotes, blanks and commas: "555, 666"
  // yields 555 and 666. Adjacent separators give empty stretches, which are skipped.
  for (size_t start = 0; start < action->sender.size();) {
    size_t end = action->sender.find_first_of("\" ,", start);
    if (end == std::string::npos) end = action->sender.size();
    if (end > start) {
      if (!copy.numbers.empty()) copy.numbers += kRequestItemSeparator;
      copy.numbers += action->sender.substr(start, end - start);
    }
    start = end + 1;
  }
  // Nothing to copy to: no number was found, or only the "0" that stands for no sender.
  if (copy.numbers.empty() || copy.numbers == "0") return "";
  const std::string path = new_suffixed_name("file", job_name_suffix(0, 0, 3));
  if (path.empty()) return "";
  // Written in text form, so it needs convert_request before expand_request can decode it.
  if (!create_new_file(path, encode_text_request(copy))) {
    log_printf(LOG_ERR, "cannot write the sender's copy %s", path.c_str());
    return "";
  }
  return path;
}

}  // namespace

std::string encode_broadcast_record(const BroadcastAction& action) {
  // The id is written as a signed number: 4294967295 becomes -1, and the cast in
  // parse_broadcast_record turns it back.
  const std::string numbers[] = {std::to_string(static_cast<int>(action.message_id)),
                                 std::to_string(int{action.modem}), std::to_string(action.encoding),
                                 std::to_string(static_cast<int>(action.text.size()))};
  std::string record;
  // Id 7, modem 0, encoding 1, text "hi", sender 555 and group "team" start as
  // "7)|(0)|(1)|(2)|(555)|(hi)|(". The group list follows without a closing delimiter.
  for (const std::string& number : numbers) record += number + std::string(kRequestDelimiter);
  record += action.sender;
  record += kRequestDelimiter;
  record += action.text;
  record += kRequestDelimiter;
  record += action.groups;
  return record;
}

std::optional<BroadcastAction> parse_broadcast_record(std::string_view rest) {
  BroadcastAction action;
  int32_t id = 0, modem = 0, length = 0;
  std::optional<std::string_view> fields[4];
  for (auto& field : fields)
    if (!(field = take_record_field(rest))) return std::nullopt;
  if (!parse_whole_number(*fields[0], id) || !parse_whole_number(*fields[1], modem) ||
      !parse_whole_number(*fields[2], action.encoding) || !parse_whole_number(*fields[3], length))
    return std::nullopt;
  // Checked before the casts below: a modem of 256 would otherwise turn into 0, and a negative
  // length into a huge size.
  if (modem < 0 || modem > 255 || length < 0) return std::nullopt;
  std::optional<std::string_view> sender = take_record_field(rest);
  if (!sender) return std::nullopt;
  const size_t text_length = static_cast<size_t>(length);
  // The text is cut by its length, not by searching, so it may contain the delimiter itself. The
  // size test must come first, since substr throws when the start lies beyond the end.
  if (text_length > rest.size() || rest.substr(text_length, kRequestDelimiter.size()) != kRequestDelimiter)
    return std::nullopt;
  action.message_id = static_cast<uint32_t>(id);
  action.modem = static_cast<uint8_t>(modem);
  action.sender = std::string(*sender);
  action.text = std::string(rest.substr(0, text_length));
  // Whatever follows the text's delimiter is the group list, which may be empty.
  action.groups = std::string(rest.substr(text_length + kRequestDelimiter.size()));
  return action;
}

std::unique_ptr<BroadcastBuilder> make_broadcast_builder(const AddressBook& book) {
  return std::make_unique<Builder>(book);
}

std::unique_ptr<BroadcastBuilder> make_broadcast_builder() {
  return make_broadcast_builder(address_book());
}

}  // namespace zept::msgcore
