// The trigger tables: broadcast triggers, action triggers, preconfigured
// messages and the authorised senders of the action triggers. Lookup for the
// message processor, the sender checks, and the GUI maintenance commands
// (each returns its reply text).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zept::msgcore {

// Encoding match of a received message (m) against a record (e): 0 and 1
// only match themselves, a UCS-2 message (2) matches 2, 3 and 4.
bool trigger_encodings_match(int message_encoding, int record_encoding);

// The entry text of the first trigger whose keyword begins with `keyword`
// (ignoring case, over the keyword's length): action triggers first
// ("<action>^|^<authentication>^|^<e>"), then broadcast triggers
// ("TRIGGERSMS^|^<e>^|^<priority>^|^<text>^|^<groups>^|^<auth>^|^<senders>^|^").
// None when nothing matches, the keyword is empty or no table can be read.
std::optional<std::string> get_trigger_entry_from_file(std::string_view keyword, int encoding);

// Keeps a leading '+' and every digit.
std::string normalise_number(std::string_view number);
// Action triggers: an authentication beginning with "YES" accepts only a
// sender listed in /var/config/authenticate_list.
bool action_sender_authorised(std::string_view authentication, std::string_view sender);
// Broadcast triggers: "NO..." accepts every sender, "YES..." a sender listed
// in `senders` (name and number items), anything else refuses.
bool broadcast_sender_authorised(std::string_view authentication, std::string_view senders,
                                 std::string_view sender);

// The stored form of a trigger text typed in `encoding`: 0 and 1 unchanged;
// 2 (hexadecimal numbers separated by ';'), 3 (decimal numbers) and 4 (text
// with "&#n;" references) become four hexadecimal digits per character. None
// for a number that is not one or does not fit in 16 bits.
std::optional<std::string> convert_trigger_text(int encoding, std::string_view text);

// Table maintenance; `fields` are "^|^"-ended as the GUI sends them.
std::string trigger_add_broadcast(std::string_view fields);
std::string trigger_edit_broadcast(std::string_view fields);
std::string trigger_delete_broadcast(std::string_view fields);
std::string trigger_add_preconf(std::string_view fields);
// Appends a preconfigured message whose text is already in its stored form
// (no conversion): the duplicate rule (same text ignoring case) and the
// limit of 100 records apply. "SUCCESS",
// "ERROR:Pre Configured message already exists." or "ERROR" (a bad
// encoding field, an empty text, a text or group list that cannot stand as
// a field, a full table, a table that cannot be read or rewritten).
std::string trigger_store_preconf(std::string_view encoding_field, std::string_view text,
                                  std::string_view groups);
std::string trigger_edit_preconf(std::string_view fields);
std::string trigger_delete_preconf(std::string_view fields);
std::string trigger_edit_action(std::string_view fields);
// The number of records of a table, as decimal text; "0" for a missing one.
std::string trigger_record_count(std::string_view table);

// GUI rows. `fields` is the text after the sub-word's blank.
// "get-sms trigger": the table path for "sms", "ctrl_data", "preconf_sms",
// "auth-list".
std::string get_sms_trigger(std::string_view fields);
// "get-sms total-entries" with "trigger" and a table word; none when the
// first field is not "trigger".
std::optional<std::string> get_trigger_total_entries(std::string_view fields);
// "add-sms trigger", "del-sms trigger", "edit-sms trigger": a blank-ended
// table word, then the fields.
std::string add_sms_trigger(std::string_view text);
std::string del_sms_trigger(std::string_view text);
std::string edit_sms_trigger(std::string_view text);

class GuiCommands;
// Adds the trigger rows to the command table.
void register_trigger_commands(GuiCommands& commands);

}  // namespace zept::msgcore
