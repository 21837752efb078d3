/*
 * Looks up trigger keywords and senders in the record tables, and carries out the page commands
 * that list, add, edit and delete those records. A command picks its table by its first word,
 * takes the "^|^"-ended fields off the text, turns keyword and message text into their stored
 * form, and then checks the loaded table for duplicates and limits. The whole table is written
 * back in one go, so a refused command leaves the file untouched. Lookups read the files afresh
 * each time and compare against the same stored form, which is why conversion must come before any
 * comparison or write.
 */
#include "trigger_tables.h"

#include <syslog.h>

#include <charconv>
#include <cstdio>
#include <vector>

#include "fields.h"
#include "file_write.h"
#include "gui_commands.h"
#include "gui_fields.h"
#include "system_log.h"
#include "trigger_lists.h"
#include "trigger_records.h"
#include "unit_files.h"
#include "whole_number.h"

namespace zept::msgcore {

namespace {

namespace tr = trigger_records;

// Longest record text the commands store: a full UCS-2 text in its stored
// form fits many times over; anything longer is a broken form.
constexpr size_t kMaxRecordText = 8192;

// Folds ASCII letters only, whatever the locale. In a stored UCS-2 text this makes the hexadecimal
// digits "00E9" and "00e9" equal, but not the characters they encode: "0041" and "0061" stay
// different.
char lower_char(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower_char(a[i]) != lower_char(b[i])) return false;
  return true;
}

// substr clips at the end of the text, so a text shorter than the prefix compares unequal. An
// empty prefix matches everything, and callers that could pass one must rule it out first.
bool begins_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The digit of an "enc=" field; none for anything else.
std::optional<int> encoding_of(std::string_view field) {
  // The length test makes the field exactly "enc=" and one digit, so "enc=10" is refused and
  // field[4] exists.
  if (field.size() != 5 || !begins_with(field, "enc=")) return std::nullopt;
  if (field[4] < '0' || field[4] > '4') return std::nullopt;
  return field[4] - '0';
}

// A character code typed in hexadecimal (the UCS-2 trigger form): the whole
// text, hexadecimal digits only.
std::optional<unsigned> parse_hex_code(std::string_view text) {
  unsigned value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // from_chars stops at the first character it cannot use, so the end has to be checked too: "41g"
  // or "0x41" would otherwise pass with the part before the stop.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The width of 4 is a minimum, so 0x41 gives "0041" but a value above 0xFFFF would give five
// digits or more. Callers check that limit first.
void append_hex4(std::string& out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04x", value);
  out += buffer;
}

// Takes `count` "^|^"-ended fields; none when one is missing.
std::optional<std::vector<std::string>> take_fields(std::string_view& fields, size_t count) {
  std::vector<std::string> out(count);
  // The view moves past each field taken, so whatever follows the last one is left for the caller.
  // Fields may be empty; only a missing delimiter fails.
  for (std::string& field : out)
    if (!next_field(fields, kFieldDelimiter, field)) return std::nullopt;
  return out;
}

// A 1-based position given as digits.
std::optional<size_t> position_of(std::string_view field) {
  std::optional<unsigned> value = parse_whole_number<unsigned>(field);
  // Callers subtract 1 to get an index, and 0 would wrap round to a huge one.
  if (!value || *value == 0) return std::nullopt;
  return *value;
}

// The records of a table. A missing table is empty when `missing_is_empty`;
// otherwise, and for a table that cannot be read, none.
std::optional<std::vector<std::string>> load_table(std::string_view table, bool missing_is_empty) {
  // Only a table that does not exist may count as empty. Treating an unreadable one the same way
  // would let the next store replace its records with a single new one.
  if (missing_is_empty && !unit_file_exists(table)) return std::vector<std::string>{};
  std::optional<std::string> data = read_unit_file(table);
  if (!data) return std::nullopt;
  return tr::parse_records(*data);
}

// The result is the reply text of the command, so callers return it unchanged. Framing puts the
// length in front: the record "^|^a^|^" is written as "7^|^a^|^".
std::string store_table(std::string_view table, const std::vector<std::string>& records) {
  if (replace_file_whole(table, tr::frame_records(records))) return "SUCCESS";
  log_printf(LOG_ERR, "cannot rewrite %s", std::string(table).c_str());
  return "ERROR";
}

// Field `index` (0-based) of a record, or empty.
std::string field_of(const std::string& record, size_t index) {
  std::vector<std::string> fields = tr::split_fields(record);
  return index < fields.size() ? fields[index] : std::string();
}

// A keyword or text in its stored form: converted, and usable as a field.
std::optional<std::string> stored_text(int encoding, std::string_view text) {
  std::optional<std::string> converted = convert_trigger_text(encoding, text);
  // The result can be empty although the input was not: ";;" in encoding 2 holds no codes at all.
  // An empty keyword or text is refused here, so the duplicate checks have no empty value to look
  // for.
  if (!converted || converted->empty()) return std::nullopt;
  return converted;
}

// The fields of a broadcast trigger as stored, or none for a bad form.
std::optional<std::vector<std::string>> broadcast_record_fields(std::vector<std::string> fields) {
  // Expects the seven fields that take_fields delivered. The encoding field is stored as given,
  // because the lookup needs it to know how keyword and text were converted; only fields 2 and 3
  // change.
  std::optional<int> encoding = encoding_of(fields[0]);
  if (!encoding) return std::nullopt;
  std::optional<std::string> keyword = stored_text(*encoding, fields[2]);
  std::optional<std::string> text = stored_text(*encoding, fields[3]);
  if (!keyword || !text) return std::nullopt;
  fields[2] = std::move(*keyword);
  fields[3] = std::move(*text);
  return fields;
}

// Another record than `skip` (0-based; npos for none) whose field `index`
// equals `value` ignoring case.
bool other_has(const std::vector<std::string>& records, size_t index, std::string_view value,
               size_t skip) {
  // A record with too few fields yields an empty string here and so does not equal a non-empty
  // value. With npos as `skip` no index is left out.
  for (size_t i = 0; i < records.size(); ++i)
    if (i != skip && equal_ignoring_case(field_of(records[i], index), value)) return true;
  return false;
}

std::string delete_at(std::string_view table, std::string_view fields) {
  std::string field;
  if (!next_field(fields, kFieldDelimiter, field)) return "ERROR";
  // Positions are counted from 1 in file order, so "3" erases index 2. The records behind it move
  // up by one, and a position taken from an earlier listing then points at another record.
  std::optional<size_t> position = position_of(field);
  std::optional<std::vector<std::string>> records = load_table(table, false);
  // The order of the tests matters: both optionals are checked before either is used, and the
  // upper bound keeps the erase inside the vector.
  if (!position || !records || *position > records->size()) return "ERROR";
  records->erase(records->begin() + static_cast<long>(*position - 1));
  return store_table(table, *records);
}

// The action word of the word itself or of its display text; empty for
// another text.
std::string action_word(std::string_view given) {
  static constexpr std::pair<std::string_view, std::string_view> kActions[] = {
      {"Add Number to Address Book", "ADDENTRY"},
      {"Create new Group or Add Number to Group", "ADDGROUP"},
      {"Add New Preconfigured SMS", "ADDPRECONFSMS"},
      {"Delete Number from Address Book", "DELENTRY"},
      {"Delete a Group", "DELGROUP"},
  };
  // Display text and word must match exactly, case included. The stored record holds the word,
  // which trigger_edit_action later uses to find the record again.
  for (const auto& [display, word] : kActions)
    if (given == display || given == word) return std::string(word);
  return {};
}

// The first field, "^|^"-ended or the whole text.
std::string first_field(std::string_view fields) {
  std::string field;
  if (!next_field(fields, kFieldDelimiter, field)) field = std::string(fields);
  return field;
}

// Splits "<word> <rest>"; none without the blank.
std::optional<std::string_view> take_word(std::string_view& text) {
  size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  std::string_view word = text.substr(0, blank);
  // Drops the word and one blank, so "sms 2^|^" leaves "2^|^". A second blank would stay at the
  // front of the first field. The returned word still points into the caller's buffer.
  text.remove_prefix(blank + 1);
  return word;
}

}  // namespace

// The match works one way only. Encodings 2, 3 and 4 are all stored as four hexadecimal digits per
// character, so a message of encoding 2 can be compared with any of them; a message of encoding 0
// or 1 matches only its own kind.
bool trigger_encodings_match(int message_encoding, int record_encoding) {
  if (message_encoding == record_encoding) return true;
  return message_encoding == 2 && (record_encoding == 3 || record_encoding == 4);
}

// Searches the action table first and the broadcast table only when no action matched, so an
// action wins over a broadcast with the same keyword. Within a table the first match in file order
// counts. Records with too few fields or a bad encoding are passed over, and an unreadable table
// is treated as having no match.
std::optional<std::string> get_trigger_entry_from_file(std::string_view keyword, int encoding) {
  std::optional<std::string> entry;
  // The stored keyword has to begin with the given one: "STA" finds a stored "start", but
  // "starting" does not. An empty keyword would match every record and is turned away.
  auto matches = [&](const std::string& stored) {
    return !keyword.empty() && stored.size() >= keyword.size() &&
           equal_ignoring_case(std::string_view(stored).substr(0, keyword.size()), keyword);
  };
  if (std::optional<std::string> data = read_unit_file(tr::kActionTable)) {
    for (const std::string& record : tr::parse_records(*data)) {
      std::vector<std::string> f = tr::split_fields(record);
      if (f.size() < tr::kActionFields) continue;
      std::optional<int> e = encoding_of(f[0]);
      if (!e || !trigger_encodings_match(encoding, *e) || !matches(f[1])) continue;
      // An action entry is word, last field and encoding digit, with no delimiter at the end,
      // unlike the broadcast entry below. The encoding is that of the record, not of the message.
      entry = f[2] + std::string(kFieldDelimiter) + f[3] + std::string(kFieldDelimiter) +
              std::to_string(*e);
      break;
    }
  }
  if (!entry) {
    if (std::optional<std::string> data = read_unit_file(tr::kBroadcastTable)) {
      for (const std::string& record : tr::parse_records(*data)) {
        std::vector<std::string> f = tr::split_fields(record);
        if (f.size() < tr::kBroadcastFields) continue;
        std::optional<int> e = encoding_of(f[0]);
        if (!e || !trigger_encodings_match(encoding, *e) || !matches(f[2])) continue;
        std::optional<unsigned> priority = parse_whole_number<unsigned>(f[1]);
        // A priority that is not a number from 1 to 3 becomes 2, so the entry carries a valid one
        // even when the record holds "" or "7".
        if (!priority || *priority < 1 || *priority > 3) priority = 2;
        std::string text = "TRIGGERSMS" + std::string(kFieldDelimiter) + std::to_string(*e) +
                           std::string(kFieldDelimiter) + std::to_string(*priority);
        // Starts at field 3 because encoding and priority are already written and the keyword is
        // left out. The result reads "TRIGGERSMS^|^0^|^2^|^text^|^" followed by the three
        // remaining fields, each ended.
        for (size_t i = 3; i < tr::kBroadcastFields; ++i) text += std::string(kFieldDelimiter) + f[i];
        entry = text + std::string(kFieldDelimiter);
        break;
      }
    }
  }
  log_printf(LOG_DEBUG, "debug: %s: %s(trigname:[%s], buff:[%s], enc_type:%d), DELIM:[%s]",
             "trigger_tables", "get_trigger_entry_from_file", std::string(keyword).c_str(),
             entry.value_or("").c_str(), encoding, std::string(kFieldDelimiter).c_str());
  return entry;
}

// Drops blanks, brackets and other separators so that differently typed numbers compare equal:
// "+49 (170) 12" becomes "+4917012". A plus counts only as the very first character, so " +49"
// becomes "49".
std::string normalise_number(std::string_view number) {
  std::string out;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    if ((c >= '0' && c <= '9') || (c == '+' && i == 0)) out += c;
  }
  return out;
}

namespace {

bool listed(std::string_view sender, std::string_view stored) {
  std::string wanted = normalise_number(sender);
  // A sender without digits, such as a name in letters, normalises to nothing, and an empty prefix
  // would match each stored number.
  return !wanted.empty() && begins_with(normalise_number(stored), wanted);
}

}  // namespace

bool action_sender_authorised(std::string_view authentication, std::string_view sender) {
  if (!begins_with(authentication, "YES")) return true;
  std::optional<std::string> data = read_unit_file(tr::kAuthorisedList);
  // When the list is required but cannot be read, the sender is refused.
  if (!data) return false;
  for (const std::string& record : tr::parse_records(*data)) {
    std::vector<std::string> f = tr::split_fields(record);
    if (f.size() >= tr::kAuthorisedFields && listed(sender, f[1])) return true;
  }
  return false;
}

// Unlike the action check, this one refuses when the setting begins with neither "NO" nor "YES".
// The senders come from the trigger's own record, not from the authorised list.
bool broadcast_sender_authorised(std::string_view authentication, std::string_view senders,
                                 std::string_view sender) {
  if (begins_with(authentication, "NO")) return true;
  if (!begins_with(authentication, "YES")) return false;
  std::vector<std::string_view> items = split_ended_fields(senders, kListDelimiter);
  // The items alternate between name and number, so the numbers sit at the odd indexes. A name
  // without a number after it ends the loop.
  for (size_t i = 1; i < items.size(); i += 2)
    if (listed(sender, items[i])) return true;
  return false;
}

// Encodings below 2 are stored as typed. The others end up as four hexadecimal digits per
// character: "41;42" in encoding 2, "65;66" in encoding 3 and "A&#66;" in encoding 4 all become
// "00410042". One bad code refuses the whole text.
std::optional<std::string> convert_trigger_text(int encoding, std::string_view text) {
  if (encoding < 2) return std::string(text);
  std::string out;
  if (encoding == 2 || encoding == 3) {
    while (!text.empty()) {
      size_t end = text.find(';');
      std::string_view piece = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
      while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
      // Lets a closing ";" or a doubled one pass without adding a character.
      if (piece.empty()) continue;
      std::optional<unsigned> value =
          encoding == 2 ? parse_hex_code(piece) : parse_whole_number<unsigned>(piece);
      // A larger code would need five digits and shift the grouping of everything after it.
      if (!value || *value > 0xFFFF) return std::nullopt;
      append_hex4(out, *value);
    }
    return out;
  }
  if (encoding != 4) return std::nullopt;
  for (size_t i = 0; i < text.size();) {
    if (begins_with(text.substr(i), "&#")) {
      size_t end = text.find(';', i + 2);
      if (end != std::string_view::npos) {
        // Anything between "&#" and ";" that is not a whole number is no reference. The "&" is
        // then copied below as an ordinary character, and the scan goes on from the "#".
        if (std::optional<unsigned> value = parse_whole_number<unsigned>(text.substr(i + 2, end - i - 2))) {
          if (*value > 0xFFFF) return std::nullopt;
          append_hex4(out, *value);
          i = end + 1;
          continue;
        }
      }
    }
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9 gives
    // "00e9" and not "ffffffe9".
    append_hex4(out, static_cast<unsigned char>(text[i]));
    ++i;
  }
  return out;
}

std::string trigger_add_broadcast(std::string_view fields) {
  std::optional<std::vector<std::string>> given = take_fields(fields, tr::kBroadcastFields);
  if (!given) return "ERROR";
  std::optional<std::vector<std::string>> stored = broadcast_record_fields(std::move(*given));
  if (!stored) return "ERROR";
  std::optional<std::vector<std::string>> records = load_table(tr::kBroadcastTable, true);
  if (!records) return "ERROR";
  // Keywords are compared in stored form, so "41" and "0041" typed in encoding 2 count as the same
  // keyword. The test comes before the limit, so a duplicate gets its own message even when the
  // table is full.
  if (other_has(*records, 2, (*stored)[2], std::string::npos))
    return "ERROR:Broadcast Trigger Already Exists.";
  // A full table is reported, not dropped in silence.
  if (records->size() >= tr::kMaxBroadcasts) return "ERROR";
  std::string record = tr::join_fields(*stored);
  if (record.size() > kMaxRecordText) return "ERROR";
  records->push_back(std::move(record));
  return store_table(tr::kBroadcastTable, *records);
}

// The text starts with the position, followed by the same seven fields as for adding; they must be
// read in this order because each read moves the view on. The record is replaced in place, so the
// other positions stay valid.
std::string trigger_edit_broadcast(std::string_view fields) {
  std::string field;
  if (!next_field(fields, kFieldDelimiter, field)) return "ERROR";
  std::optional<size_t> position = position_of(field);
  std::optional<std::vector<std::string>> given = take_fields(fields, tr::kBroadcastFields);
  if (!position || !given) return "ERROR";
  std::optional<std::vector<std::string>> stored = broadcast_record_fields(std::move(*given));
  if (!stored) return "ERROR";
  std::optional<std::vector<std::string>> records = load_table(tr::kBroadcastTable, false);
  if (!records || *position > records->size()) return "ERROR";
  // The record being edited is left out, otherwise saving it with an unchanged keyword would be
  // reported as a duplicate.
  if (other_has(*records, 2, (*stored)[2], *position - 1))
    return "ERROR:Broadcast Trigger Already Exists.";
  std::string record = tr::join_fields(*stored);
  if (record.size() > kMaxRecordText) return "ERROR";
  (*records)[*position - 1] = std::move(record);
  return store_table(tr::kBroadcastTable, *records);
}

std::string trigger_delete_broadcast(std::string_view fields) {
  return delete_at(tr::kBroadcastTable, fields);
}

namespace {

// Encoding field, text and groups of a preconfigured message as stored.
std::optional<std::vector<std::string>> preconf_record_fields(std::vector<std::string> fields) {
  std::optional<int> encoding = encoding_of(fields[0]);
  if (!encoding) return std::nullopt;
  std::optional<std::string> text = stored_text(*encoding, fields[1]);
  if (!text) return std::nullopt;
  fields[1] = std::move(*text);
  // trigger_store_preconf refuses empty groups, so a message without groups gets this one-item
  // list instead.
  if (fields[2].empty()) fields[2] = "[null]" + std::string(kListDelimiter);
  return fields;
}

// A text that can stand as a field: no delimiter inside, and no end that
// would run into the delimiter after it.
bool usable_as_field(std::string_view text) {
  // "^|" at the end would run into the delimiter that follows the field.
  return text.find(kFieldDelimiter) == std::string_view::npos && !text.ends_with(kFieldDelimiter.substr(0, 2));
}

}  // namespace

// Expects the text already in stored form and converts nothing; trigger_add_preconf does that
// before calling.
std::string trigger_store_preconf(std::string_view encoding_field, std::string_view text,
                                  std::string_view groups) {
  if (!encoding_of(encoding_field) || text.empty() || groups.empty()) return "ERROR";
  // The arguments did not come out of a delimited text, so they have to be checked. A text "a^|"
  // would be written as "a^|^|^" and read back as "a", with "|^" spilling into the groups.
  if (!usable_as_field(text) || !usable_as_field(groups)) return "ERROR";
  std::optional<std::vector<std::string>> records = load_table(tr::kPreconfTable, true);
  if (!records) return "ERROR";
  if (other_has(*records, 1, text, std::string::npos))
    return "ERROR:Pre Configured message already exists.";
  if (records->size() >= tr::kMaxPreconfs) return "ERROR";
  std::string record = tr::join_fields(
      {std::string(encoding_field), std::string(text), std::string(groups)});
  if (record.size() > kMaxRecordText) return "ERROR";
  records->push_back(std::move(record));
  return store_table(tr::kPreconfTable, *records);
}

std::string trigger_add_preconf(std::string_view fields) {
  std::optional<std::vector<std::string>> given = take_fields(fields, tr::kPreconfFields);
  if (!given) return "ERROR";
  std::optional<std::vector<std::string>> stored = preconf_record_fields(std::move(*given));
  if (!stored) return "ERROR";
  return trigger_store_preconf((*stored)[0], (*stored)[1], (*stored)[2]);
}

std::string trigger_edit_preconf(std::string_view fields) {
  std::string field;
  if (!next_field(fields, kFieldDelimiter, field)) return "ERROR";
  std::optional<size_t> position = position_of(field);
  std::optional<std::vector<std::string>> given = take_fields(fields, tr::kPreconfFields);
  if (!position || !given) return "ERROR";
  std::optional<std::vector<std::string>> stored = preconf_record_fields(std::move(*given));
  if (!stored) return "ERROR";
  std::optional<std::vector<std::string>> records = load_table(tr::kPreconfTable, false);
  if (!records || *position > records->size()) return "ERROR";
  // Field 1 is the message text. The record's own index is skipped, so changing only the groups is
  // accepted.
  if (other_has(*records, 1, (*stored)[1], *position - 1))
    return "ERROR:Pre Configured message already exists.";
  // Stored with its closing delimiter, so the groups stay a readable field.
  std::string record = tr::join_fields(*stored);
  if (record.size() > kMaxRecordText) return "ERROR";
  (*records)[*position - 1] = std::move(record);
  return store_table(tr::kPreconfTable, *records);
}

std::string trigger_delete_preconf(std::string_view fields) {
  return delete_at(tr::kPreconfTable, fields);
}

// Finds the record by its action word instead of a position, so each action keeps one keyword that
// can be changed. A keyword already held by a different action is refused.
std::string trigger_edit_action(std::string_view fields) {
  std::optional<std::vector<std::string>> given = take_fields(fields, tr::kActionFields);
  if (!given) return "ERROR";
  // A reference into `given`, which therefore must not be moved from before the record is joined
  // below.
  const std::string& encoding_field = (*given)[0];
  std::string action = action_word((*given)[1]);
  std::optional<int> encoding = encoding_of(encoding_field);
  if (!encoding || action.empty()) return "ERROR";
  std::optional<std::string> keyword = stored_text(*encoding, (*given)[2]);
  if (!keyword) return "ERROR";
  std::optional<std::vector<std::string>> records = load_table(tr::kActionTable, false);
  if (!records) return "ERROR";
  // The size serves as "not found", since no index can reach it.
  size_t own = records->size();
  for (size_t i = 0; i < records->size(); ++i) {
    std::vector<std::string> f = tr::split_fields((*records)[i]);
    if (f.size() < tr::kActionFields) continue;
    // The first record of this action is the one replaced. Records of the same action skip the
    // keyword test, so an unchanged keyword can be saved again.
    if (f[2] == action) {
      if (own == records->size()) own = i;
    } else if (f[1] == *keyword) {
      return "ERROR:Action Trigger already exists.";
    }
  }
  // The order changes here: the command gives the action before the keyword, while the table keeps
  // the keyword in field 1 and the action in field 2, where the lookup expects them.
  std::string record = tr::join_fields({encoding_field, *keyword, action, (*given)[3]});
  if (record.size() > kMaxRecordText) return "ERROR";
  // A table that lost an action's record gets it back.
  if (own == records->size())
    records->push_back(std::move(record));
  else
    (*records)[own] = std::move(record);
  return store_table(tr::kActionTable, *records);
}

// A table that is missing or unreadable counts as 0, so the reply is a number in each case.
std::string trigger_record_count(std::string_view table) {
  std::optional<std::string> data = read_unit_file(table);
  return std::to_string(data ? tr::parse_records(*data).size() : 0);
}

// The reply is the path of the table file, not its records.
std::string get_sms_trigger(std::string_view fields) {
  std::string word = first_field(fields);
  if (word == "sms") return std::string(tr::kBroadcastTable);
  if (word == "ctrl_data") return std::string(tr::kActionTable);
  if (word == "preconf_sms") return std::string(tr::kPreconfTable);
  if (word == "auth-list") return std::string(tr::kAuthorisedList);
  return "ERROR";
}

std::optional<std::string> get_trigger_total_entries(std::string_view fields) {
  std::string field;
  // No value means the request is not about triggers at all, while "ERROR" below means an unknown
  // trigger table.
  if (!next_field(fields, kFieldDelimiter, field) || field != "trigger") return std::nullopt;
  std::string word = first_field(fields);
  if (word == "sms") return trigger_record_count(tr::kBroadcastTable);
  if (word == "preconf_sms") return trigger_record_count(tr::kPreconfTable);
  // Fixed at the number of action words action_word knows, whatever the file holds.
  if (word == "ctrl_data") return "5";
  return "ERROR";
}

std::string add_sms_trigger(std::string_view text) {
  std::optional<std::string_view> word = take_word(text);
  if (!word) return "ERROR";
  if (*word == "sms") return trigger_add_broadcast(text);
  if (*word == "preconf_sms") return trigger_add_preconf(text);
  if (*word == "auth-list") {
    std::string name, number;
    // Takes name and number in pairs, so "office^|^123^|^" adds one sender. A refused pair is only
    // logged and the loop goes on, so the reply does not tell how many were added.
    while (next_field(text, kFieldDelimiter, name) && next_field(text, kFieldDelimiter, number)) {
      std::string result = authorised_sender_add(name, number);
      if (result != "SUCCESS") log_printf(LOG_INFO, "authorised sender not added: %s", result.c_str());
    }
    return "SUCCESS";
  }
  return "ERROR";  // "ctrl_data" included: the action triggers are only edited
}

// Broadcasts and preconfigured messages are deleted by position, authorised senders by name and
// number. Each pair is handed to both removal calls, and the reply is "SUCCESS" even when no
// complete pair was given.
std::string del_sms_trigger(std::string_view text) {
  std::optional<std::string_view> word = take_word(text);
  if (!word) return "ERROR";
  if (*word == "sms") return trigger_delete_broadcast(text);
  if (*word == "preconf_sms") return trigger_delete_preconf(text);
  if (*word == "auth-list") {
    std::string name, number;
    while (next_field(text, kFieldDelimiter, name) && next_field(text, kFieldDelimiter, number)) {
      authorised_sender_delete(name, number);
      broadcast_sender_lists_remove(name, number);
    }
    return "SUCCESS";
  }
  return "ERROR";
}

std::string edit_sms_trigger(std::string_view text) {
  std::optional<std::string_view> word = take_word(text);
  if (!word) return "ERROR";
  // The pages show this reply in an alert box, success included.
  if (*word == "sms") return "ERROR: " + trigger_edit_broadcast(text);
  if (*word == "ctrl_data") return "ERROR: " + trigger_edit_action(text);
  if (*word == "preconf_sms") return "ERROR: " + trigger_edit_preconf(text);
  return "ERROR";
}

// The rows share the word "trigger"; which table is meant is decided inside each handler from the
// first word of its text.
void register_trigger_commands(GuiCommands& commands) {
  commands.add_row("get-sms", "trigger", get_sms_trigger);
  commands.add_row("add-sms", "trigger", add_sms_trigger);
  commands.add_row("del-sms", "trigger", del_sms_trigger);
  commands.add_row("edit-sms", "trigger", edit_sms_trigger);
}

}  // namespace zept::msgcore
