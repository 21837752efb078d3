// What the trigger and authorised-sender generators share: the refresh
// request to msgcore, the list files, the names of encodings, priorities
// and actions, the lists inside a field, and the pieces of their forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "page_context.h"

namespace zept::pagefill::trigger_page {

inline constexpr const char* kBroadcastTable = "/var/config/trigger_broadcast";
inline constexpr const char* kPreconfTable = "/var/config/preconf_sms";
inline constexpr const char* kActionTable = "/var/config/trigger_ctrl";
inline constexpr const char* kAuthorisedList = "/var/config/authenticate_list";

inline constexpr size_t kBroadcastFields = 7;
inline constexpr size_t kPreconfFields = 3;
inline constexpr size_t kActionFields = 4;
inline constexpr size_t kAuthorisedFields = 2;

inline constexpr size_t kMaxBroadcasts = 100;
inline constexpr size_t kMaxPreconfs = 100;

// "get-sms trigger <word>^|^" to msgcore. Ok false when the reply holds
// "ERROR" (the generator then writes nothing); `reply` is empty when msgcore
// did not answer.
struct Refresh {
  bool ok = true;
  std::string reply;
};
Refresh refresh(PageContext& page, std::string_view word);

// An entry of a list file: its 1-based position in the file (the number the
// edit and delete commands name) and its fields.
struct Entry {
  int number = 0;
  std::vector<std::string> fields;
};
struct List {
  size_t total = 0;  // entries in the file, short ones included
  std::vector<Entry> entries;
};
// The entries with at least `fields` fields; none when the file cannot be
// opened.
std::optional<List> load_list(const std::string& path, size_t fields);
// The entry at `number`, if it has its fields.
const Entry* entry_at(const List& list, int number);

// The number of an "enc=<n>" field; 0 for anything else.
int encoding_of(std::string_view field);
// "ASCII" ... "Unicode Any" for 0 to 6; "ASCII" for any other number.
const char* encoding_name(int encoding);
// "Low", "High", and "Normal" for any other number.
const char* priority_name(int priority);
// The display text of an action word ("ADDENTRY" ...); the one of position
// 1 to 5 for a word that is none of them.
std::string action_name(std::string_view word, int position);
// An authenticate field that switches the sender check on.
bool authentication_on(std::string_view field);

// The items of a group or user list ("name]|[name]|["), up to "[null]".
std::vector<std::string> list_items(std::string_view field);

// The list page's first entry: argument 1, 1 when missing or below.
int start_argument(const TagTokens& tokens);
// Argument 1 as an entry number; none when it is no positive number.
std::optional<int> index_argument(const TagTokens& tokens);

// The call that fills the encoding span of an edit form: `form` 0 and 2 are
// the broadcast trigger and preconfigured message forms.
std::string encoding_script_call(int encoding, int form);

// A script call made fit for an event attribute.
std::string attribute_script(std::string_view call);
// "window.open('<address>','<name>','width=..,height=..')" for an attribute;
// the address is one of ours, made of page names and numbers.
std::string window_open(std::string_view address, std::string_view name, int width, int height);
// A read-only text area holding already escaped content.
std::string read_only_area(std::string_view name, std::string_view html, int rows, int columns);
// One option per group, value and text the name.
std::string group_options(const std::vector<std::string>& groups);
// A read-only counter field.
std::string counter_field(std::string_view name, size_t value);
std::string hidden_field(std::string_view name, std::string_view value);

// The message counters: characters typed, characters left in the parts
// the text takes, and the part count.
struct Counters {
  size_t characters = 0;
  size_t left = 0;
  int parts = 1;
};
Counters text_counters(int encoding, std::string_view stored);

}  // namespace zept::pagefill::trigger_page
