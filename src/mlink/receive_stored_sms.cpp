// Moves messages stored on the modem to msgcore and then deletes them. A sweep covers both
// storages and both read states; each pass takes a +CMGL listing, extracts its indexes and reads
// those slots singly with +CMGR, where the message is parsed, converted, logged and forwarded. A
// slot is deleted after a successful forward, or when the fourth attempt still gives a result of
// -2. The session's listing_mode and reading_location decide which storage a slot read uses, so
// their order of changes matters.
#define MLINK_UNIT "receive_stored_sms"
#include <syslog.h>

#include "at_parsers.h"
#include "charset.h"
#include "diagnostics.h"
#include "message_log.h"
#include "modem_line.h"
#include "modem_session.h"
#include "reception.h"
#include "system_log.h"
#include "time_scale.h"

namespace zept::mlink {

// Here the code page step depends on the charset setting, not on the class as in convert_cmt_text:
// class 1 with encoding 2 and setting 0 goes through both steps.
std::string convert_cmgr_text(const std::string& text, int message_class, int current_encoding,
                              int charset_setting) {
  std::string out = text;
  if ((message_class == 0 || message_class == 1) && current_encoding == 2) out = decode_hex_pairs(out);
  if (charset_setting == 0) out = pcc_to_iso(out);
  return out;
}

// The result steers the retries in CMGR_read_message: 0 means forwarded, -1 that the text was too
// long or msgcore did not take it, -2 that the message could not be parsed, -3 that headers were
// missing. The sender is set only once parsing succeeded, so it may be filled even when -1 is
// returned.
int CMGR_parse_message(std::string_view answer, std::string& sender) {
  ModemSession& t = session();
  ReceivedMessage message;
  CmgrParse result = parse_cmgr_fields(answer, t.charset.setting, message);
  switch (result) {
    case CmgrParse::ok: break;
    case CmgrParse::headers_missing:
      DIAG("Parse Error, modem is set to AT+CSDH=0!");
      return -3;
    case CmgrParse::missing_sca:
      DIAG("calling resetmodem(ttyfd:%d) because sca is null", t.ttyfd);
      resetmodem(t.ttyfd, "AT+CFUN=0");
      return -2;
    case CmgrParse::text_too_long:
      DIAG("System Error when parsing CMGR message!");
      return -1;
    case CmgrParse::malformed:
      DIAG("Parse Error when parsing CMGR message!");
      return -2;
  }
  sender = message.sender;
  message.text = convert_cmgr_text(message.text, message.message_class, t.charset.current,
                                   t.charset.setting);
  std::string record = smsg_record(message, t.modem_index);
  log_message_line("recvlog", "RECV FROM", message.sender, message.text);
  DIAG("Send to msgcore:[%s]", record.c_str());
  if (sendmessagetomsgcore(record) != 0) {
    DIAG("System Error when parsing CMGR message!");
    t.reception.unforwarded = true;
    return -1;
  }
  return 0;
}

void deletesms(int index) {
  ModemSession& t = session();
  std::string command = "AT+CMGD=" + std::to_string(index);
  if (write_command(t.ttyfd, command) != 0) return;
  live_send(command);
  std::string answer;
  read_from_modem(t.ttyfd, answer, 2048, 30);
  DIAG("Delete SMS Index %d Response:[%s]", index, answer.c_str());
  if (!answer.empty()) {
    live_recv(answer);
    // The answer to the delete can carry new events along with the OK; without this call they
    // would be lost.
    check_response_for_events(answer);
  }
}

void CMGR_read_message(int index) {
  ModemSession& t = session();
  log_printf(LOG_DEBUG, "debug: %s: %d: %s: Start, tty:[%s]\n", MLINK_UNIT, __LINE__, __func__,
             t.tty_name.c_str());
  if (index <= 0) return;
  std::string command = "AT+CMGR=" + std::to_string(index);
  // Outside a listing, slots are read from the SIM. During a listing the indexes belong to the
  // storage being swept, so switching here would read the wrong messages.
  if (t.reception.reading_location != 0 && !t.reception.listing_mode) set_reading_location(0);
  for (int attempt = 1; attempt <= 4; ++attempt) {
    t.at.busy = true;
    if (write_command(t.ttyfd, command) != 0) {
      t.at.busy = false;
      return;
    }
    DEBUG_LINE("Command Sent to Modem:[%s=%d]", "AT+CMGR", index);
    live_send(command);
    pause_unit(3);
    std::string answer;
    long got = wait_for_response(t.ttyfd, answer, 2048, "+CMGR:", 30);
    if (got < 0) {
      DIAG("Error reading response to %s=%d:[%s]\n\n", "AT+CMGR", index, answer.c_str());
      t.at.busy = false;
      // After a fourth failed read the slot is left stored, since nothing is known about its
      // content.
      if (attempt == 4) return;
      pause_unit(1);
      continue;
    }
    DIAG("Response to %s=%d: [%s]\n\n", "AT+CMGR", index, answer.c_str());
    t.at.busy = false;
    size_t first = answer.find("+CMGR:");
    // With two headers it is unclear which text belongs to the requested slot, so the slot is read
    // again. If that happens on the fourth attempt the loop ends and nothing is deleted.
    if (answer.find("+CMGR:", first + 6) != std::string::npos) continue;
    std::string sender;
    int result = CMGR_parse_message(std::string_view(answer).substr(first), sender);
    if (result == 0) {
      t.counters.period_received++;
      deletesms(index);
      return;
    }
    if (result == -3) {
      DIAG("Parse Error. Modem must have reset.");
      issue_init_commands(t.ttyfd);
    }
    if (attempt == 4) {
      // Only -2 gives the message up. After -1 or -3 it stays stored, where a later sweep can read
      // it.
      if (result == -2) {
        DIAG("Error parsing Message, Index: %d, Deleting message:[%s]", index, answer.c_str());
        deletesms(index);
      }
      return;
    }
  }
}

// The remembered location changes only after the modem's OK, so a failed switch leaves the last
// confirmed one. Values other than 0 and 1 send no command and return -1.
int set_reading_location(int location) {
  ModemSession& t = session();
  const char* command = location == 0 ? "AT+CPMS=\"SM\"" : location == 1 ? "AT+CPMS=\"ME\"" : nullptr;
  if (command && issue_command_and_wait_for_OK(t.ttyfd, command) == 0) {
    t.reception.reading_location = location;
    return 0;
  }
  DIAG("Error changing read location.");
  return -1;
}

// Returns 1 when the storage was switched to the SIM, 0 when no switch was needed and -1 on
// failure.
int check_store_location() {
  ModemSession& t = session();
  int remembered = t.reception.reading_location;
  // The answer to AT+CPMS? also names the storage used for reading. With flash selected there,
  // "ME" would be found even if new messages already went to the SIM.
  if (t.reception.reading_location != 0) set_reading_location(0);
  std::string answer;
  int result = 0;
  if (issue_command_and_return_OK_response(t.ttyfd, "AT+CPMS?", answer, 2047) != 0) {
    DIAG("Error while checking storage location.");
    result = -1;
  } else if (answer.find("\"ME\"") != std::string::npos) {
    DIAG("Changing storage location to SIM. AT+CPMS? response:[%s]", answer.c_str());
    if (issue_command_and_wait_for_OK(t.ttyfd, "AT+CPMS=\"SM\",\"SM\",\"SM\"") != 0) {
      DIAG("Error changing storage location to SIM.");
      result = -1;
    } else {
      issue_command_and_wait_for_OK(t.ttyfd, "AT&W");
      result = 1;
    }
  }
  if (t.reception.reading_location != remembered) set_reading_location(remembered);
  return result;
}

void CMGL_parse_indexes(std::string_view text) {
  if (text.find("+CMGL:") == std::string_view::npos) {
    DEBUG_LINE("No +CMGL: response found");
    return;
  }
  for (int index : cmgl_indexes(text)) {
    DEBUG_LINE("Found CMGL index:[%d], tty: [%s]", index, session().tty_name.c_str());
    if (index > 0) CMGR_read_message(index);
  }
}

void CMGL_read_all_stored_messages(std::string_view status) {
  ModemSession& t = session();
  double start = monotonic_seconds();
  t.at.busy = true;
  DIAG("Reading Stored Messages on Modem");
  constexpr size_t kListingSize = 35350;
  DIAG("Clear TTY buffer by reading it");
  // Input already waiting is handled first, so that it does not get mixed into the listing.
  receive_new_sms();
  t.reception.cmti_queue.clear();
  std::string command = "AT+CMGL=\"" + std::string(status) + "\"";
  DEBUG_LINE("Sending command:[%s]", command.c_str());
  write_command(t.ttyfd, command);
  live_send(command);
  pause_unit(1);
  t.reception.listing_mode = true;
  std::string listing;
  for (;;) {
    double elapsed = unit_seconds_since(start);
    std::string piece;
    // The budget of 60 s runs from the start of the function, including the clearing above: 20 s
    // in, this read may take 40 s.
    long got = read_from_modem(t.ttyfd, piece, kListingSize - listing.size(), 60 - elapsed);
    if (got < 0) {
      DIAG("Error reading from modem");
      break;
    }
    listing += piece;
    DEBUG_LINE("AT+CMGL Response so far:[%s]\n\n", listing.c_str());
    bool had_entries = false;
    if (cmgl_listing_complete(listing, &had_entries)) {
      if (had_entries)
        DIAG("Found end of +CMGL response. Response:[%s]", listing.c_str());
      else
        DIAG("Found end of response, no +CMGL messages found. Response:[%s]", listing.c_str());
      break;
    }
    // Stopping above 58 s leaves room for the 2 s pause below, so the time passed to the next read
    // does not become negative through that pause.
    if (unit_seconds_since(start) > 58) {
      DIAG("Timed out waiting for response. Elapsed: %d", static_cast<int>(unit_seconds_since(start)));
      break;
    }
    if (listing.size() > kListingSize - 2) {
      DIAG("Response buffer full. May have lost data. Response:[%s]", listing.c_str());
      break;
    }
    pause_unit(2);
  }
  if (!listing.empty()) {
    CMGL_parse_indexes(listing);
    // The slots must be read while the mode is on, to stay in the current storage, and the mode
    // must be off before the dispatch, or the notices in the listing would be skipped once more.
    t.reception.listing_mode = false;
    check_response_for_events(listing);
  }
  t.reception.listing_mode = false;
  t.reception.sweep_due = false;
  t.at.busy = false;
  DEBUG_LINE("Finished processing +CMGL response");
}

// A message is deleted from storage only once msgcore took it, so every
// received message still stored is one to forward: the unread ones, and the
// read ones whose forwarding failed (msgcore down, or this process killed
// before the delete: at most one duplicate then).
void process_rec_unread() {
  // Cleared before the sweep, so that it is set afterwards only if a forward failed during it.
  session().reception.unforwarded = false;
  auto sweep = [] {
    CMGL_read_all_stored_messages("REC UNREAD");
    CMGL_read_all_stored_messages("REC READ");
  };
  DIAG("Process all messages stored on SIM.");
  set_reading_location(0);
  sweep();
  DIAG("Process all messages stored on Flash.");
  set_reading_location(1);
  sweep();
  set_reading_location(0);
}

}  // namespace zept::mlink
