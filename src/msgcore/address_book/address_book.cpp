/*
 * Keeps contacts in a tree keyed by name or by number, beside groups that refer to those contacts,
 * and moves both between memory and text files. Changes raise generation_, which makes
 * ab_prefix_list count its total anew. ab_save writes the files that ab_load reads at the next
 * start, while ab_switch_sort rebuilds the book under the other key and swaps it in only if the
 * numbers of contacts and groups still agree. At startup, ab_startup_restore prepares the files
 * before it calls ab_load.
 */
#include "address_book.h"

#include <sys/stat.h>

#include <array>
#include <bitset>
#include <cerrno>

#include "file_write.h"
#include "unit_files.h"
#include "address_book_records.h"
#include "shell.h"
#include "system_log.h"
#include "unit_path.h"

namespace zept::msgcore {

namespace {

// What a text holds that the saved file cannot: line breaks, the delimiter.
struct TextFlags {
  bool line_break = false;
  bool delimiter = false;
  bool delimiter_start = false;  // ends in "^|", which would run into the next delimiter
};

TextFlags scan_text(std::string_view text) {
  // Most texts hold none of the three characters: one table look-up each.
  static const auto special = [] {
    std::array<bool, 256> table{};
    table['\n'] = table['\r'] = table['^'] = true;
    return table;
  }();
  TextFlags flags;
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast keeps bytes above 127 from becoming negative table indexes.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!special[c]) continue;
    if (c == '^') {
      if (text.substr(i, kFieldDelimiter.size()) == kFieldDelimiter) flags.delimiter = true;
    } else {
      flags.line_break = true;
    }
  }
  // "ab^|" followed by the delimiter would read "ab^|^|^", where a search from the left finds the
  // delimiter two characters too early.
  flags.delimiter_start = text.ends_with("^|");
  return flags;
}

}  // namespace

// Returns an empty string when the fields can be stored. Lengths are counted in bytes, and the
// maximum itself is allowed. A line break is refused in the name and number but let through in the
// description.
std::string contact_field_problem(std::string_view key, std::string_view value,
                                  std::string_view description) {
  if (key.empty() || value.empty()) return "ERROR:Name and number must not be empty";
  if (key.size() > kMaxKeyLength || value.size() > kMaxKeyLength)
    return "ERROR:Name or number longer than 49 characters";
  if (description.size() > kMaxDescriptionLength)
    return "ERROR:Description longer than 199 characters";
  TextFlags k = scan_text(key), v = scan_text(value), d = scan_text(description);
  if (k.line_break || v.line_break) return "ERROR:Name or number holds a line break";
  if (k.delimiter || v.delimiter || d.delimiter) return "ERROR:Field holds the delimiter ^|^";
  if (k.delimiter_start || v.delimiter_start || d.delimiter_start)
    return "ERROR:Field ends in ^| and would run into the delimiter";
  return "";
}

// On failure it returns null, and status_ tells why. The size limit applies only with
// Limit::checked and is tested first, so a full book reports that even when the fields are bad
// too.
Contact* AddressBook::ab_insert(std::string_view key, std::string_view value,
                                std::string_view description, Limit limit) {
  if (limit == Limit::checked && contact_count() >= kMaxContacts) {
    status_ = "Exceeded MAX Limit";
    return nullptr;
  }
  status_ = "SUCCESS";
  if (std::string problem = contact_field_problem(key, value, description); !problem.empty()) {
    status_ = problem;
    return nullptr;
  }
  ContactTree::InsertResult result;
  Contact* contact = tree_.insert(key, value, description, result);
  if (!contact) {
    status_ = result == ContactTree::InsertResult::duplicate ? "ERROR:Duplicates exits already"
                                                              : "ERROR:Out of memory";
    return nullptr;
  }
  ++generation_;
  return contact;
}

ContactNode* AddressBook::ab_find_key(std::string_view key) {
  ContactNode* node = tree_.find_key(key);
  status_ = node ? "SUCCESS" : "ERROR:Key Not Found";
  return node;
}

// Groups refer to contacts by pointer, so the callback takes the contact out of them; otherwise
// they would go on pointing to an erased one. Returns 1 when a contact was removed, else 0.
int AddressBook::ab_delete(std::string_view key, std::string_view value) {
  bool removed = tree_.erase(key, value, [&](Contact* c) { groups_.group_forget_contact(c); });
  if (!removed) {
    status_ = "ERROR:Element Not Found";
    return 0;
  }
  ++generation_;
  return 1;
}

int AddressBook::ab_delete_key(std::string_view key) {
  bool removed = tree_.erase_key(key, [&](Contact* c) { groups_.group_forget_contact(c); });
  if (!removed) {
    status_ = "ERROR:Element Not Found";
    return 0;
  }
  ++generation_;
  return 1;
}

// The new text is checked together with the stored key and value before anything changes, so a
// refusal leaves the contact as it was.
bool AddressBook::set_description(Contact& contact, std::string_view description) {
  std::string problem = contact_field_problem(contact.key(), contact.value(), description);
  if (!problem.empty()) {
    status_ = problem;
    return false;
  }
  contact.set_description(description);
  ++generation_;
  return true;
}

// The new spelling must have the same length and match the old key throughout by the tree's own
// comparison, so the contact can stay at its place in the tree. A refusal leaves status_ alone.
bool AddressBook::respell_key(Contact& contact, std::string_view key) {
  if (tree_.common_prefix(key, contact.key()) != key.size() || key.size() != contact.key().size())
    return false;
  if (!contact_field_problem(key, contact.value(), contact.description()).empty()) return false;
  contact.respell_key(key);
  ++generation_;
  return true;
}

// Lists up to ten contacts: start 11 gives positions 11 to 20. Returns the last position listed,
// or the contact count when there was nothing to list from start on.
int AddressBook::ab_list_page(int start, std::string& out) const {
  if (start < 1) start = 1;
  int last = contact_count();
  tree_.traverse_from(start, [&](const Contact& c, int position) {
    append_listing_record(out, name_of(c), number_of(c), c.description());
    last = position;
    return position < start + 9;
  });
  return last;
}

AddressBook::PrefixListing AddressBook::ab_prefix_list(std::string_view search, int start,
                                                       std::string& out) {
  PrefixListing listing;
  ContactTree::PrefixLocation where = tree_.locate_prefix(search);
  if (!where.located) return listing;
  listing.located = true;
  bool first_page = start <= 1;
  if (start < 1) start = 1;
  // A later page reports the total of the first-page search before it; when
  // that was another search, or the store changed since, it counts anew.
  bool count_all = first_page || !remembered_ || remembered_generation_ != generation_ ||
                   !equal_folded(remembered_search_, search);
  int n = 0;
  if (where.node) {
    ContactTree::traverse_subtree(where.node, [&](const Contact& c) {
      // The subtree can also hold keys that do not begin with the search text; these are passed
      // over without being counted.
      if (!starts_with_folded(c.key(), search)) return true;
      ++n;
      if (n >= start && n <= start + 9)
        append_listing_record(out, name_of(c), number_of(c), c.description());
      // With a usable remembered total the walk ends at the page's last match, for start 11 after
      // match 20. Otherwise it goes on to the end to count them all, so matches can be smaller
      // than total on a later page.
      return count_all || n < start + 9;
    });
  }
  listing.matches = n;
  if (count_all) {
    remembered_ = true;
    remembered_search_ = search;
    remembered_generation_ = generation_;
    remembered_total_ = n;
  }
  listing.total = remembered_total_;
  return listing;
}

// The number is the key in one mode and the value in the other, so the whole tree is walked. The
// match is exact, while ab_list_by_name ignores letter case.
int AddressBook::ab_list_by_number(std::string_view number, std::string& out) const {
  int count = 0;
  tree_.traverse([&](const Contact& c) {
    if (number_of(c) == number) {
      append_lookup_line(out, name_of(c), number_of(c), c.description());
      ++count;
    }
    return true;
  });
  return count;
}

int AddressBook::ab_list_by_name(std::string_view name, std::string& out) const {
  int count = 0;
  tree_.traverse([&](const Contact& c) {
    if (equal_folded(name_of(c), name)) {
      append_lookup_line(out, name_of(c), number_of(c), c.description());
      ++count;
    }
    return true;
  });
  return count;
}

// With swapped set, key and value change places, which gives the records ab_switch_sort loads
// under the other mode. Memberships are looked up by contact pointer, and a contact without an
// entry gets an empty field.
std::vector<std::string> AddressBook::saved_records(bool swapped) const {
  auto memberships = groups_.membership_fields();
  std::vector<std::string> records;
  records.reserve(static_cast<size_t>(contact_count()));
  tree_.traverse([&](const Contact& c) {
    auto field = memberships.find(&c);
    std::string_view membership = field == memberships.end() ? "" : std::string_view(field->second);
    records.push_back(swapped ? saved_record(c.value(), c.key(), c.description(), membership)
                              : saved_record(c.key(), c.value(), c.description(), membership));
    return true;
  });
  return records;
}

namespace {

std::string join(const std::vector<std::string>& parts) {
  size_t size = 0;
  for (const auto& p : parts) size += p.size();
  std::string out;
  out.reserve(size);
  for (const auto& p : parts) out += p;
  return out;
}

const char* mode_text(KeyMode mode) { return mode == KeyMode::by_number ? "1\n" : "0\n"; }

}  // namespace

std::string AddressBook::ab_save() {
  // A mode that cannot be written is only logged and the contacts are still saved, whereas a
  // failure on the contacts or groups file returns "ERROR".
  if (!replace_file_whole(paths::sort_bootup, mode_text(mode())))
    log_printf(LOG_WARNING, "address book: cannot write %s", unit_path(paths::sort_bootup).c_str());
  std::vector<std::string> records = saved_records(false);
  sort_saved_records(records);
  if (!replace_file_whole(paths::address_book, join(records))) {
    log_printf(LOG_ERR, "address book: cannot write %s", unit_path(paths::address_book).c_str());
    return "ERROR";
  }
  if (groups_.group_count() > 0) {
    if (!replace_file_whole(paths::groups, groups_.groups_file_text())) {
      log_printf(LOG_ERR, "address book: cannot write %s", unit_path(paths::groups).c_str());
      return "ERROR";
    }
  } else {
    // Without groups an earlier file has to go, or the next start would load its groups again.
    remove_unit_file(paths::groups);
  }
  return "SUCCESS";
}

std::string AddressBook::ab_switch_sort(std::string_view requested) {
  // Anything from a '?' on is cut off, so "1?x" counts as "1". Without one, npos keeps the whole
  // text.
  std::string text(requested.substr(0, requested.find('?')));
  if (text != "0" && text != "1") return "ERROR";
  KeyMode wanted = text == "1" ? KeyMode::by_number : KeyMode::by_name;
  // The mode in force is the one in memory; the status file only reports it.
  if (wanted == mode()) return "ERROR";

  std::vector<std::string> records = saved_records(true);
  sort_saved_records(records);
  // No temporary groups file is written when there are no groups, so a leftover one would be read
  // below as if it belonged to this book.
  remove_unit_file(paths::temp_groups);
  auto drop_temporaries = [] {
    remove_unit_file(paths::temp_address_book);
    remove_unit_file(paths::temp_groups);
  };
  if (!replace_file_whole(paths::temp_address_book, join(records))) {
    log_printf(LOG_ERR, "address book: cannot write %s",
               unit_path(paths::temp_address_book).c_str());
    return "ERROR";
  }
  if (groups_.group_count() > 0 &&
      !replace_file_whole(paths::temp_groups, groups_.groups_file_text())) {
    drop_temporaries();
    return "ERROR";
  }
  // The records are loaded into a second book, so the one in use stays untouched until the counts
  // have been compared.
  AddressBook rebuilt;
  LoadReport report = rebuilt.load_from_text(wanted,
                                             read_unit_file(paths::temp_groups).value_or(""),
                                             read_unit_file(paths::temp_address_book).value_or(""));
  drop_temporaries();
  if (rebuilt.contact_count() != contact_count() ||
      rebuilt.groups().group_count() != groups_.group_count()) {
    // In number mode two contacts may differ only in the letter case of
    // their names; keyed by name they would be one, so one would be lost.
    log_printf(LOG_WARNING, "address book: key mode switch refused, %d of %d contacts would remain",
               rebuilt.contact_count(), contact_count());
    return "ERROR:Contacts differ only in letter case; key mode not changed";
  }
  (void)report;
  // Only sort_status changes here. The next start reads sort_bootup, which ab_save writes.
  if (!replace_file_whole(paths::sort_status, text + "\n"))
    log_printf(LOG_WARNING, "address book: cannot write %s", unit_path(paths::sort_status).c_str());
  // Tree and groups change together, because group members point to contacts of their own tree.
  // The old pair goes away with the local book.
  std::swap(tree_, rebuilt.tree_);
  std::swap(groups_, rebuilt.groups_);
  ++generation_;
  remembered_ = false;
  remove_unit_file(paths::init_marker);
  return "SUCCESS";
}

void AddressBook::discard_all() {
  // Groups are emptied first, since they refer to contacts that the next line removes.
  groups_.discard_all();
  tree_.clear();
  ++generation_;
  remembered_ = false;
}

AddressBook::LoadReport AddressBook::load_from_text(KeyMode mode, std::string_view groups_text,
                                                    std::string_view records_text) {
  LoadReport report;
  groups_.discard_all();
  tree_ = ContactTree(mode);
  ++generation_;
  remembered_ = false;

  // Groups are read before the contacts, because each contact record names its groups by position
  // and is added to them as it is loaded.
  size_t pos = 0;
  while (pos < groups_text.size()) {
    size_t eol = groups_text.find('\n', pos);
    // A last line without a line break runs to the end of the text, as npos is passed on as the
    // length.
    std::string_view line = groups_text.substr(pos, eol == std::string_view::npos ? eol : eol - pos);
    pos = eol == std::string_view::npos ? groups_text.size() : eol + 1;
    if (line.empty()) continue;
    if (!groups_.group_append(line)) ++report.ignored_groups;
  }

  report.malformed_lines = parse_saved_records(records_text, [&](const SavedRecord& record) {
    Contact* contact = ab_insert(record.key, record.value, record.description);
    if (!contact) {
      ++report.refused;
      return;
    }
    ++report.loaded;
    // One bit more than kMaxGroups, so that the highest position has its own. The range is
    // compared before test(), which throws for an index beyond the set.
    std::bitset<kMaxGroups + 1> seen;
    for (int position : parse_membership(record.membership)) {
      if (position > kMaxGroups || seen.test(static_cast<size_t>(position))) {
        // A position repeated in one record is skipped without being counted as ignored.
        if (position > kMaxGroups) ++report.ignored_positions;
        continue;
      }
      seen.set(static_cast<size_t>(position));
      if (!groups_.group_append_member(position, contact)) ++report.ignored_positions;
    }
  });
  // ab_insert leaves the status of the last record behind. The load itself ends as a success, and
  // refusals are told through the report.
  status_ = "SUCCESS";
  return report;
}

void AddressBook::ab_load(LoadVariant variant) {
  KeyMode mode = KeyMode::by_name;
  std::string_view mode_file = variant == LoadVariant::start ? paths::sort_bootup : paths::sort_status;
  // A missing file means by name. A line that starts with neither 0 nor 1, or an empty one, keeps
  // the mode in force.
  if (auto line = read_first_line(mode_file, 7)) {
    if (!line->empty() && (*line)[0] == '0')
      mode = KeyMode::by_name;
    else if (!line->empty() && (*line)[0] == '1')
      mode = KeyMode::by_number;
    else
      mode = this->mode();
  }
  // The start variant takes its mode from sort_bootup, so sort_status is brought into line with it
  // here.
  if (variant == LoadVariant::start && !replace_file_whole(paths::sort_status, mode_text(mode)))
    log_printf(LOG_WARNING, "address book: cannot write %s", unit_path(paths::sort_status).c_str());

  std::string_view groups_file = variant == LoadVariant::start ? paths::groups : paths::temp_groups;
  std::string_view contacts_file =
      variant == LoadVariant::start ? paths::address_book : paths::temp_address_book;
  LoadReport report = load_from_text(mode, read_unit_file(groups_file).value_or(""),
                                     read_unit_file(contacts_file).value_or(""));
  log_printf(LOG_INFO, "address book: loaded %d contacts and %d groups", report.loaded,
             groups_.group_count());
  bool damaged = report.malformed_lines > 0 || report.refused > 0 ||
                 report.ignored_positions > 0 || report.ignored_groups > 0;
  // Renaming has to come before the removals below, which would otherwise delete the only copy of
  // the lines that were not loaded.
  if (damaged && variant == LoadVariant::start) {
    // What could not be loaded is kept aside rather than lost with the file.
    log_printf(LOG_WARNING,
               "address book: %d malformed lines, %d refused records, %d unknown group positions, "
               "%d groups beyond the limit; files kept as %s and %s",
               report.malformed_lines, report.refused, report.ignored_positions,
               report.ignored_groups, unit_path(paths::address_book_rejected).c_str(),
               unit_path(paths::groups_rejected).c_str());
    rename_unit_file(paths::address_book, paths::address_book_rejected);
    if (unit_file_exists(paths::groups)) rename_unit_file(paths::groups, paths::groups_rejected);
  }
  // After the load the contacts and groups live in memory, and on a start the regular files come
  // back with ab_save. The marker goes last, once loading is over.
  remove_unit_file(contacts_file);
  remove_unit_file(groups_file);
  remove_unit_file(paths::init_marker);
}

bool AddressBook::ab_export_csv(std::string_view path) const {
  auto csv_field = [](std::string_view text) {
    if (text.find_first_of(",\"") == std::string_view::npos) return std::string(text);
    // A comma would shift the columns: such a field is quoted.
    std::string quoted = "\"";
    for (char c : text) {
      // A quote inside a quoted field is doubled, so a"b becomes "a""b".
      if (c == '"') quoted += '"';
      quoted += c;
    }
    quoted += '"';
    return quoted;
  };
  std::string out = "Firstname,Lastname,Description,Phone-Number\r\n";
  tree_.traverse([&](const Contact& c) {
    std::string_view name = name_of(c);
    // The name is split at its first space: "Ann Lee Roe" gives "Ann" and "Lee Roe". A name
    // without a space leaves the last name empty.
    size_t space = name.find(' ');
    std::string_view first = name.substr(0, space);
    std::string_view last = space == std::string_view::npos ? "" : name.substr(space + 1);
    std::string description(c.description().substr(0, kMaxDescriptionLength));
    // Line breaks become spaces so that each contact stays on one line; contact_field_problem
    // already keeps them out of names and numbers.
    for (char& ch : description)
      if (ch == '\r' || ch == '\n') ch = ' ';
    // Cut to 50 bytes before quoting, so the cut cannot fall between added quotes.
    out += csv_field(first.substr(0, 50));
    out += ',';
    out += csv_field(last.substr(0, 50));
    out += ',';
    out += csv_field(description);
    out += ',';
    out += csv_field(number_of(c));
    out += "\r\n";
    return true;
  });
  if (!recreate_file(path, out, 0644)) {
    log_printf(LOG_ERR, "address book: cannot write %s", unit_path(path).c_str());
    return false;
  }
  return true;
}

AddressBook& address_book() {
  static AddressBook book;
  return book;
}

// An existing marker is left as it is. ab_load and a successful ab_switch_sort remove it.
void ab_mark_loading() {
  if (!unit_file_exists(paths::init_marker)) create_new_file(paths::init_marker, "", 0644);
}

void ab_startup_restore() {
  // The archive is unpacked first, because it may bring the files that the steps below look for.
  // It is removed only after tar has returned 0.
  if (unit_file_exists(paths::archive)) {
    int rc = run_program({"/bin/tar", "-C", unit_path("/var"), "-xf", unit_path(paths::archive)});
    if (rc == 0) {
      remove_unit_file(paths::archive);
    } else {
      // Kept aside so a damaged archive is neither lost nor unpacked again.
      log_printf(LOG_ERR, "address book: cannot unpack %s (status %d), kept as %s",
                 unit_path(paths::archive).c_str(), rc, unit_path(paths::archive_rejected).c_str());
      rename_unit_file(paths::archive, paths::archive_rejected);
    }
  }
  // An existing directory is the normal case, so EEXIST is no error.
  if (::mkdir(unit_path(paths::directory).c_str(), 0755) != 0 && errno != EEXIST)
    log_printf(LOG_ERR, "address book: cannot create %s", unit_path(paths::directory).c_str());
  // An empty contacts file is created if none is there, so a first start loads an empty book.
  if (!unit_file_exists(paths::address_book)) create_new_file(paths::address_book, "", 0644);
  // The marker is in place while the book loads, and ab_load removes it at its end.
  recreate_file(paths::init_marker, "", 0644);
  address_book().ab_load(AddressBook::LoadVariant::start);
}

}  // namespace zept::msgcore
