// Sending: the job at the head of the send queue, one recipient per call, and
// the AT+CMGS dialogue for one text to one number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zept::mlink {

void send_new_sms();
int sendsms(std::string& number, std::string text);
void send_pending_sms();
void send_loopback_sms();
void read_international_dialing();
int set_sms_encoding(int encoding);
void wait_before_retry(double maxtime, double mintime);
void wait_for_any_CMT(double timeout);

// Pure helpers.
struct EncodingRule {
  int single_limit;
  int span_length;
};
EncodingRule encoding_rule(int encoding);
std::string span_header(int encoding, int part, int total);
// Keeps a leading '+' and every digit.
std::string edit_number(std::string_view number);
int count_digits(std::string_view number);
// The text with '+' replaced by the mung byte (when given and not '+') and
// CR turned into LF.
std::string mung_text(std::string text, const std::string* mung_value);
// Priority from a job path (2 when it names none).
int16_t job_priority(std::string_view path, bool is_api);

}  // namespace zept::mlink
