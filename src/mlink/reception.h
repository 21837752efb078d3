// Incoming messages: direct +CMT delivery, +CMTI notices read with +CMGR, and
// the sweep of unread stored messages with +CMGL. Each becomes one SMSG
// record for msgcore.
#pragma once

#include <string>
#include <string_view>

namespace zept::mlink {

struct Reception {
  std::string cmti_queue;      // "+CMTI" indexes still to read: "3,4,"
  int reading_location = 0;    // the storage read now: 0 SIM, 1 flash
  bool listing_mode = false;   // a "+CMGL" listing is read: its notices wait
  bool sweep_due = false;      // the stored messages are to be swept
  // A message msgcore did not take is still on the modem: the next status
  // tick sweeps again.
  bool unforwarded = false;
};

// Dispatches the unsolicited events in any text read from the modem.
void check_response_for_events(std::string_view text);

void receive_new_sms();
void read_all_sms_from_buffer(std::string_view text);
void parse_CMT_message(std::string_view message);
void CMGR_read_all_CMTI(std::string_view text);
void CMTI_add_to_queue(int index);
void CMTI_process_queue();
void CMGR_read_message(int index);
int CMGR_parse_message(std::string_view answer, std::string& sender);
void process_rec_unread();
// One "AT+CMGL" listing of the current storage: the messages of `status`.
void CMGL_read_all_stored_messages(std::string_view status);
void CMGL_parse_indexes(std::string_view text);
int set_reading_location(int location);
int check_store_location();
void deletesms(int index);

// Sends a text to msgcore on /var/run/UNIXSOCKET. 0, or -1.
int sendmessagetomsgcore(std::string_view text);

// A received text after the conversions its class and the modem's mode ask
// for (hexadecimal pairs in "HEX" mode, code page 437 to Latin-1).
std::string convert_cmt_text(const std::string& text, int message_class, int current_encoding);
std::string convert_cmgr_text(const std::string& text, int message_class, int current_encoding,
                              int charset_setting);

}  // namespace zept::mlink
