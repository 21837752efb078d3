// Handles what the modem sends unasked. Text read from the line is searched for +CMT messages,
// +CMTI notices and SIM reports; a +CMT message is parsed, converted, logged and sent to msgcore,
// and the modem gets its acknowledgement only after that send succeeded. Indexes from +CMTI
// notices are merely queued in the session while text is dispatched. receive_new_sms drains that
// queue afterwards, reading the slots one by one.
#define MLINK_UNIT "receive_cmt_sms"
#include <syslog.h>

#include "at_parsers.h"
#include "charset.h"
#include "datagram.h"
#include "diagnostics.h"
#include "message_log.h"
#include "modem_line.h"
#include "modem_session.h"
#include "modem_status.h"
#include "pacing.h"
#include "reception.h"
#include "system_log.h"
#include "whole_number.h"
#include "wire/endpoints.h"

namespace zept::mlink {

int sendmessagetomsgcore(std::string_view text) {
  ModemSession& t = session();
  if (!t.unix_fd || !send_unix(t.unix_fd.get(), endpoints::kMsgcoreSocket, text)) {
    log_printf(LOG_DEBUG, "debug: %s: %s: sendto failed", "mlink", __func__);
    return -1;
  }
  return 0;
}

// Class 0 with encoding 2 takes both steps, hexadecimal first because the code page mapping works
// on the decoded characters. Class 1 with encoding 2 takes only the first, and class 2 is returned
// unchanged.
std::string convert_cmt_text(const std::string& text, int message_class, int current_encoding) {
  std::string out = text;
  if ((message_class == 0 || message_class == 1) && current_encoding == 2) {
    DIAG("Modem in Hex mode, Need to convert message to ASCII:[%s]", out.c_str());
    out = decode_hex_pairs(out);
  }
  if (message_class == 0) out = pcc_to_iso(out);
  return out;
}

void check_response_for_events(std::string_view text) {
  if (text.empty()) return;
  // Handling an event talks to the modem, whose answer may hold the next
  // event: a modem that never stops sending them must not exhaust the stack.
  static int depth = 0;
  if (depth >= 16) {
    DIAG("Too many nested modem events, not handled:[%s]", std::string(text.substr(0, 200)).c_str());
    return;
  }
  // The counter is shared by all nested calls. A return added between here and the decrement would
  // use up the limit for good and end event handling.
  ++depth;
  read_all_sms_from_buffer(text);
  CMGR_read_all_CMTI(text);
  update_sim_status(text);
  if (text.find("+CDS:") != std::string_view::npos)
    DIAG("Send Status Report Received:[%s]", std::string(text).c_str());
  --depth;
}

void receive_new_sms() {
  ModemSession& t = session();
  std::string answer;
  if (pause_for_unsolicited(t.ttyfd, 1)) answer = read_now(t.ttyfd);
  if (!answer.empty()) {
    DEBUG_LINE("modem response buff:[%s]", answer.c_str());
    live_recv(answer);
    check_response_for_events(answer);
    if (auto figure = csq_figure(answer)) t.status.signal_value = std::to_string(*figure);
  }
  // Runs even when nothing was read, because answers to earlier commands may have queued indexes.
  CMTI_process_queue();
}

void read_all_sms_from_buffer(std::string_view text) {
  size_t at = text.find("+CMT:");
  if (at == std::string_view::npos) return;
  log_printf(LOG_DEBUG, "debug: %s: %d: %s:(buff:[%s], tty:[%s])\n", MLINK_UNIT, __LINE__, __func__,
             std::string(text).c_str(), session().tty_name.c_str());
  while (at != std::string_view::npos) {
    long length = cmt_message_length(text.substr(at));
    // The length is also the step to the next search position, so the scan has to stop here: with
    // 0 it would find the same +CMT again without end.
    if (length <= 0) {
      DIAG("Error, Invalid or incomplete +CMT message");
      return;
    }
    std::string message(text.substr(at, static_cast<size_t>(length)));
    session().counters.period_received++;
    parse_CMT_message(message);
    at = text.find("+CMT:", at + static_cast<size_t>(length));
  }
  DIAG("Finished reading all +CMT in buffer");
}

void parse_CMT_message(std::string_view message) {
  ModemSession& t = session();
  std::string copy(message);
  ReceivedMessage received;
  CmtParse result = parse_cmt_fields(message, t.charset.setting, received);
  // Sending the init commands only helps later messages. This one still falls into the next check
  // and is dropped without an acknowledgement.
  if (result == CmtParse::missing_sca) {
    DIAG("Error parsing +CMT: message. Lost AT+CSDH=1 setting. Message[%s]", copy.c_str());
    DIAG("Resending modem init strings to fix short messages.");
    issue_init_commands(t.ttyfd);
  }
  if (result != CmtParse::ok) {
    DIAG("Error parsing +CMT: message. Message[%s]", copy.c_str());
    return;
  }
  received.text = convert_cmt_text(received.text, received.message_class, t.charset.current);
  std::string record = smsg_record(received, t.modem_index);
  log_message_line("recvlog", "RECV FROM", received.sender, received.text);
  DIAG("Send to msgcore:[%s]", record.c_str());
  if (sendmessagetomsgcore(record) != 0) {
    // Unacknowledged, the network delivers the message again later; an
    // acknowledged message that msgcore never got would be lost.
    DIAG("msgcore did not take the message, not acknowledging it:[%s]", record.c_str());
    t.reception.unforwarded = true;
    return;
  }
  DIAG("Call function to send:[%s]", "AT+CNMA");
  issue_command_and_wait_for_OK(t.ttyfd, "AT+CNMA");
}

void CMGR_read_all_CMTI(std::string_view text) {
  // Notices inside a listing are skipped for now. The listing text is dispatched again once the
  // mode is off, and they are queued then.
  if (session().reception.listing_mode) return;
  for (int index : cmti_indexes(text)) {
    DIAG("Found +CMTI Index - %d", index);
    if (index > 0) CMTI_add_to_queue(index);
  }
}

void CMTI_add_to_queue(int index) {
  ModemSession& t = session();
  // The limit is tested before appending, so the text can end slightly above it: at 507
  // characters, index 12 still goes in and makes 510.
  if (t.reception.cmti_queue.size() >= 508) return;
  t.reception.cmti_queue += std::to_string(index) + ",";
  DIAG("Added Index: %d. CMTI queue:[%s]\n\n", index, t.reception.cmti_queue.c_str());
}

void CMTI_process_queue() {
  ModemSession& t = session();
  if (t.reception.cmti_queue.empty()) return;
  DIAG("Process CMTI queue:[%s]\n\n", t.reception.cmti_queue.c_str());
  std::string copy;
  // Emptying the session's queue first keeps indexes that arrive during these reads, for instance
  // in the answer to a delete, for the next call.
  copy.swap(t.reception.cmti_queue);
  size_t start = 0;
  while (start < copy.size()) {
    size_t comma = copy.find(',', start);
    std::string item = copy.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // For "3,4," the start moves from 0 to 2 to 4, which is the size, so the trailing comma yields
    // no empty item.
    start = comma == std::string::npos ? copy.size() : comma + 1;
    int index = leading_number_or_zero(item);
    if (index >= 1 && index <= 99) {
      DIAG("Read CMGR message slot:[%d]", index);
      CMGR_read_message(index);
    }
  }
  DIAG("Finished processing CMTI queue\n\n");
}

}  // namespace zept::mlink
