// The actions of the action triggers: what a trigger SMS changes in the
// address book, the groups and the preconfigured messages.
//
// The message processor recognises the trigger and its action word; here
// the parameters after the keyword become an action object (or the code 7
// "nothing to do" when they are missing or invalid), and the object is run.
#pragma once

#include <string>
#include <string_view>

namespace zept::msgcore {

// Action codes: the processor's result, the index of its action table.
enum ActionCode : int {
  kActionBroadcast = 0,        // TRIGGERSMS
  kActionDeleteEntry = 1,      // DELENTRY with name and number
  kActionDeleteGroup = 2,      // DELGROUP
  kActionAddEntry = 3,         // ADDENTRY
  kActionAddGroup = 4,         // ADDGROUP
  kActionAddPreconf = 5,       // ADDPRECONFSMS
  kActionSetClock = 6,         // TIMESETTINGS_LOOP_BACK_MSG
  kActionNothing = 7,          // do_nothing
  kActionInterfaceOutcome = 8, // SMSGapi
  kActionDeleteNumber = 9,     // DELENTRY with a number only (or none: the sender's)
  kActionDeleteName = 10,      // DELENTRY with a name only
};

// What the processor knows when it builds an action object.
struct ActionParameters {
  // The class of the action word: kActionDeleteEntry (DELENTRY),
  // kActionDeleteGroup, kActionAddEntry, kActionAddGroup or kActionAddPreconf.
  int action_class = kActionNothing;
  // The text after the keyword's separator; empty when the keyword stood
  // alone. Parameters are separated by ':' or ';'. In a UCS-2 message (ucs2)
  // every character is four hexadecimal digits except the separators, which
  // the processor has already turned into ':' and ';'.
  std::string_view parameters;
  bool ucs2 = false;
  // The sender after the sender-value rule (the interface codes are "0").
  std::string_view sender;
  // The encoding digit of the matched action trigger (the preconfigured
  // message's encoding for kActionAddPreconf).
  int trigger_encoding = 0;
};

// One action, ready to run. `code` is kActionNothing when the parameters
// were missing or invalid: nothing is to be done then.
struct TriggerAction {
  int code = kActionNothing;
  std::string name;    // contact name (codes 1, 3, 4, 10)
  std::string number;  // contact number (codes 1, 3, 4, 9)
  std::string group;   // group name (codes 2, 4)
  std::string text;    // preconfigured message text (code 5)
  int encoding = 0;    // preconfigured message encoding (code 5)
};

// Parses the parameters for the action class.
TriggerAction build_trigger_action(const ActionParameters& parameters);

// Runs an action of code 1, 2, 3, 4, 5, 9 or 10 on the server's address book
// and the trigger tables; other codes do nothing here.
void run_trigger_action(const TriggerAction& action);

}  // namespace zept::msgcore
