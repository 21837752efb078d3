/*
 * Keeps the stored trigger tables in step when a sender or group is removed or renamed, and
 * maintains the list of authorised senders. The functions at the end are the entry points; they
 * hold no state between calls, and each works by reading a whole file, editing its records in
 * memory and replacing the file. Changes to the broadcast and preconf tables go through
 * rewrite_table with a small edit function, while the authorised list has its own reader and
 * writer. An absent replacement means removal throughout the editing helpers.
 */
#include "trigger_lists.h"

#include <syslog.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "fields.h"
#include "file_write.h"
#include "system_log.h"
#include "trigger_records.h"
#include "unit_files.h"

namespace zept::msgcore {

namespace {

namespace tr = trigger_records;

constexpr std::string_view kTraceFile = "/var/run/test_file";

// Folds ASCII letters only, whatever the locale, and leaves all other bytes alone.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Rewrites every record of `table` (with at least `field_count` fields; the
// shorter ones are dropped) through `edit`, which changes the fields.
template <typename Edit>
void rewrite_table(std::string_view table, size_t field_count, Edit edit) {
  std::optional<std::string> data = read_unit_file(table);
  if (!data) return;  // no table, nothing to keep in step
  recreate_file(kTraceFile, "", 0644);
  std::vector<std::string> records;
  for (const std::string& record : tr::parse_records(*data)) {
    std::vector<std::string> fields = tr::split_fields(record);
    // This check is what allows `edit` to index fields directly, so field_count must be greater
    // than the highest index the edit uses.
    if (fields.size() < field_count) continue;
    edit(fields);
    records.push_back(tr::join_fields(fields));
  }
  // The table is written back even when no record matched. A failure is only logged, and callers
  // get no sign of it.
  if (!replace_file_whole(table, tr::frame_records(records)))
    log_printf(LOG_ERR, "cannot rewrite %s", std::string(table).c_str());
}

// In a list of name and number items, drops the pair or puts the new pair in
// its place.
std::string edit_sender_list(const std::string& list, std::string_view name,
                             std::string_view number,
                             const std::optional<std::pair<std::string, std::string>>& with) {
  std::vector<std::string_view> items = split_ended_fields(list, kListDelimiter);
  // Holds views, some of them into the strings of `with`, so those must live until the join has
  // built the result.
  std::vector<std::string_view> kept;
  // Steps over name and number together; an unpaired last item is dropped. Removing Ann/1 from
  // Ann, 1, Bob, 2 leaves Bob, 2, and replacing it with Al/9 gives Al, 9, Bob, 2.
  for (size_t i = 0; i + 1 < items.size(); i += 2) {
    // Both parts have to match byte for byte, and every matching pair in the list is affected.
    if (items[i] == name && items[i + 1] == number) {
      if (with) {
        kept.push_back(with->first);
        kept.push_back(with->second);
      }
      continue;
    }
    kept.push_back(items[i]);
    kept.push_back(items[i + 1]);
  }
  return join_ended_fields(kept, kListDelimiter);
}

std::string edit_group_list(const std::string& list, std::string_view group,
                            std::optional<std::string_view> with) {
  std::vector<std::string_view> kept;
  for (std::string_view item : split_ended_fields(list, kListDelimiter)) {
    if (item == group) {
      // The new name takes the position of the old one, so the order of the other groups is kept.
      if (with) kept.push_back(*with);
      continue;
    }
    kept.push_back(item);
  }
  return join_ended_fields(kept, kListDelimiter);
}

void edit_broadcast_senders(std::string_view name, std::string_view number,
                            const std::optional<std::pair<std::string, std::string>>& with) {
  // The sender pairs sit in field 6 of a broadcast record; the other fields are written back as
  // they were read.
  rewrite_table(tr::kBroadcastTable, tr::kBroadcastFields, [&](std::vector<std::string>& f) {
    f[6] = edit_sender_list(f[6], name, number, with);
  });
}

void edit_groups(std::string_view group, std::optional<std::string_view> with) {
  // Group names occur in two tables: field 4 of a broadcast record and field 2 of a preconf
  // record. The tables are rewritten one after the other, and a failure in the first does not stop
  // the second.
  rewrite_table(tr::kBroadcastTable, tr::kBroadcastFields, [&](std::vector<std::string>& f) {
    f[4] = edit_group_list(f[4], group, with);
  });
  rewrite_table(tr::kPreconfTable, tr::kPreconfFields, [&](std::vector<std::string>& f) {
    f[2] = edit_group_list(f[2], group, with);
  });
}

struct Authorised {
  std::string name;
  std::string number;
};

// The list's records; none when the file cannot be read.
std::optional<std::vector<Authorised>> read_authorised() {
  // The empty optional means the file could not be read, while a readable file without usable
  // records gives an empty list. Callers depend on the difference to avoid overwriting a list they
  // never saw.
  std::optional<std::string> data = read_unit_file(tr::kAuthorisedList);
  if (!data) return std::nullopt;
  std::vector<Authorised> list;
  for (const std::string& record : tr::parse_records(*data)) {
    std::vector<std::string> fields = tr::split_fields(record);
    // Short records are skipped, so they disappear from the file at the next write.
    if (fields.size() < tr::kAuthorisedFields) continue;
    list.push_back({fields[0], fields[1]});
  }
  return list;
}

bool write_authorised(const std::vector<Authorised>& list) {
  std::vector<std::string> records;
  for (const Authorised& entry : list) records.push_back(tr::join_fields({entry.name, entry.number}));
  return replace_file_whole(tr::kAuthorisedList, tr::frame_records(records));
}

// Defines when two entries are the same sender: Ann/12 equals ANN/12, but Ann/12 and Ann/012 are
// different because numbers are compared as text.
bool same_sender(const Authorised& entry, std::string_view name, std::string_view number) {
  return lower(entry.name) == lower(name) && entry.number == number;
}

// Neither part may hold the delimiters of the record framing.
bool storable(std::string_view text) {
  // A delimiter inside a name or number would be taken for a boundary when the file is read again
  // and would shift the fields after it.
  return !text.empty() && text.find(kFieldDelimiter) == std::string_view::npos &&
         text.find(kListDelimiter) == std::string_view::npos;
}

}  // namespace

std::string authorised_sender_add(std::string_view name, std::string_view number) {
  if (!storable(name) || !storable(number)) return "ERROR";
  // A list not made yet starts empty; one that exists but cannot be read is
  // left alone.
  std::vector<Authorised> list;
  if (unit_file_exists(tr::kAuthorisedList)) {
    std::optional<std::vector<Authorised>> read = read_authorised();
    if (!read) return "ERROR";
    list = std::move(*read);
  }
  // Tested before the limit, so adding a known sender to a full list reports that it exists and
  // not that the list is full.
  for (const Authorised& entry : list)
    if (same_sender(entry, name, number)) return "Authenticate user already exists.";
  // The number in the message is plain text and has to be changed together with kMaxAuthorised.
  if (list.size() >= tr::kMaxAuthorised) return "ERROR:Authenticate users exceeded max limit 20.";
  Authorised fresh{std::string(name), std::string(number)};
  std::string key = lower(name);
  // Finds the first entry that sorts after the new one, by folded name and then by number as text.
  // Adding bob/7 to Bob/5, Bob/9, Cid/1 puts it second, while a number 10 would sort before 9. The
  // list is never sorted as a whole, so this relies on the stored order.
  auto place = std::find_if(list.begin(), list.end(), [&](const Authorised& entry) {
    std::string other = lower(entry.name);
    return other > key || (other == key && entry.number > fresh.number);
  });
  // The search is finished by now, so moving from `fresh`, whose number the predicate reads, does
  // no harm.
  list.insert(place, std::move(fresh));
  return write_authorised(list) ? "SUCCESS" : "ERROR";
}

std::string authorised_sender_delete(std::string_view name, std::string_view number) {
  std::optional<std::vector<Authorised>> list = read_authorised();
  if (!list) return "ERROR";
  size_t before = list->size();
  std::erase_if(*list, [&](const Authorised& entry) { return same_sender(entry, name, number); });
  // An unchanged size means no entry matched; this is reported as an error and the file is not
  // rewritten.
  if (list->size() == before) return "ERROR";
  return write_authorised(*list) ? "SUCCESS" : "ERROR";
}

void broadcast_sender_lists_remove(std::string_view name, std::string_view number) {
  edit_broadcast_senders(name, number, std::nullopt);
}

void trigger_sender_removed(std::string_view name, std::string_view number) {
  // The result is ignored on purpose of the flow: a sender may appear in broadcast records without
  // being on the authorised list, and those records are edited either way.
  authorised_sender_delete(name, number);
  edit_broadcast_senders(name, number, std::nullopt);
}

void trigger_sender_replaced(std::string_view old_name, std::string_view old_number,
                             std::string_view new_name, std::string_view new_number) {
  // The new pair is added only if the old one was really on the list, so replacing a sender that
  // was not authorised does not make it authorised. The broadcast records are updated in both
  // cases.
  if (authorised_sender_delete(old_name, old_number) == "SUCCESS")
    authorised_sender_add(new_name, new_number);
  edit_broadcast_senders(old_name, old_number,
                         std::pair{std::string(new_name), std::string(new_number)});
}

void trigger_group_removed(std::string_view group_name) { edit_groups(group_name, std::nullopt); }

void trigger_group_renamed(std::string_view old_name, std::string_view new_name) {
  // Passing a name instead of nullopt makes edit_groups substitute it in place rather than drop
  // the item.
  edit_groups(old_name, new_name);
}

}  // namespace zept::msgcore
