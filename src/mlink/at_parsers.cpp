/*
 * Reads the text a modem sends: finds where an answer ends, judges success, and picks indexes,
 * figures and message fields out of it. The functions work on their arguments alone and keep no
 * state, so a growing buffer can be tested again after each read. parse_cmt_fields and
 * parse_cmgr_fields share header_fields and split_timestamp but count columns differently, as a
 * "+CMGR:" header has one more field in front. smsg_record turns the message they fill into a
 * record.
 */
#include "at_parsers.h"

#include "whole_number.h"
#include "wire/received_message.h"

namespace zept::mlink {

namespace {

// The size test comes first because substr throws for a start beyond the end. A tail shorter than
// what simply compares unequal.
bool starts_at(std::string_view text, size_t at, std::string_view what) {
  return text.size() >= at && text.substr(at).substr(0, what.size()) == what;
}

bool holds(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

// One comma-separated field of a header line; quoted fields may hold commas.
struct Field {
  // A view into the line given to header_fields, so that text must outlive the fields.
  std::string_view value;  // without quotes
  bool quoted = false;
  size_t begin = 0;  // position of the raw field in the line
  size_t end = 0;    // one past the raw field
};

std::vector<Field> header_fields(std::string_view line) {
  std::vector<Field> fields;
  size_t i = 0;
  // The "<=" lets a line that ends in a comma give one last empty field: "a," gives "a" and "". An
  // empty line gives one empty field, so the result is never empty.
  while (i <= line.size()) {
    Field field;
    field.begin = i;
    if (i < line.size() && line[i] == '"') {
      size_t close = line.find('"', i + 1);
      // A quote that is never closed takes the rest of the line, commas included, as the last
      // field.
      if (close == std::string_view::npos) {
        field.value = line.substr(i + 1);
        field.quoted = true;
        field.end = line.size();
        fields.push_back(field);
        break;
      }
      field.value = line.substr(i + 1, close - i - 1);
      field.quoted = true;
      i = close + 1;
      // anything up to the comma belongs to the field
      size_t comma = line.find(',', i);
      // Text between the closing quote and the comma counts for end but is left out of value.
      field.end = comma == std::string_view::npos ? line.size() : comma;
      fields.push_back(field);
      if (comma == std::string_view::npos) break;
      i = comma + 1;
    } else {
      size_t comma = line.find(',', i);
      size_t stop = comma == std::string_view::npos ? line.size() : comma;
      field.value = line.substr(i, stop - i);
      field.end = stop;
      fields.push_back(field);
      if (comma == std::string_view::npos) break;
      i = comma + 1;
    }
  }
  return fields;
}

// Splits "yy/MM/dd,hh:mm:ss+zz" into date and time (zone kept); false when
// there is no comma.
bool split_timestamp(std::string_view stamp, std::string& date, std::string& time) {
  size_t comma = stamp.find(',');
  if (comma == std::string_view::npos) return false;
  date = std::string(stamp.substr(0, comma));
  time = std::string(stamp.substr(comma + 1));
  // Only an empty date fails here. An empty time passes, and parse_cmgr_fields then reports
  // headers_missing because it finds no zone sign.
  return !date.empty();
}

}  // namespace

// Returns how many characters from the start belong to the message, 0 when the text is too short
// to judge, and -1 when no end is found yet.
long cmt_message_length(std::string_view text) {
  if (text.size() <= 5) return 0;
  static constexpr std::string_view kNextAnswer[] = {
      "\r\n+CMT:",  "\r\n+CMGS:", "\r\n+CSQ:", "\r\n+CMTI:", "\r\n+CMGR:",
      "\r\n+CMGL:", "\r\n+CSMS:", "\r\n+CDS:", "\r\n+CDSI:", "\r\n+CBM:",
      "\r\n+CBMI:", "\r\n+CPMS:", "\r\n+CMS ERROR:", "\r\n+CME ERROR:", "\r\n+WIND:"};
  static constexpr std::string_view kFinalResult[] = {"\r\n\r\nOK\r\n", "\r\n\r\nERROR\r\n",
                                                     "\r\n\r\nRING\r\n", "\r\n\r\n> "};
  // Starting at 5 passes over a leading "+CMT:", so the message's own header is not taken for the
  // next one. In "+CMT: x", line end, "Hi", line end, "+CMTI:" the "\r" after "Hi" is at 11, and
  // 11 is returned.
  for (size_t i = 5; i < text.size(); ++i) {
    if (text[i] != '\r') continue;
    for (std::string_view next : kNextAnswer)
      if (starts_at(text, i, next)) return static_cast<long>(i);
    // The two added characters keep the message's own line end and leave the one that opens the
    // result: with "OK" after an empty line in the example above, 13 is returned.
    for (std::string_view final_result : kFinalResult)
      if (starts_at(text, i, final_result)) return static_cast<long>(i + 2);
  }
  if (text.size() >= 2 && text.substr(text.size() - 2) == "\r\n") return static_cast<long>(text.size());
  return -1;
}

// Gives 1 for accepted, 4 for the three error codes singled out, 2 for other errors and 0 when
// nothing is decided yet. The order matters: "+CMS ERROR: 512" also holds "ERROR" and would come
// out as 2 if that test ran first.
int classify_cmgs_response(std::string_view answer) {
  if (holds(answer, "OK")) return 1;
  if (holds(answer, "+CMS ERROR: 42") || holds(answer, "+CMS ERROR: 512") ||
      holds(answer, "+CMS ERROR: 513"))
    return 4;
  if (holds(answer, "ERROR")) return 2;
  if (holds(answer, "+CMGS:")) return 1;
  return 0;
}

AnswerState judge_answer(std::string_view collected, std::string_view marker, size_t buffer_size) {
  if (marker.empty()) {
    if (holds(collected, "\r\nOK\r\n")) return AnswerState::ok;
  } else {
    // OK counts only after the marker, so one left over from an earlier command does not end the
    // wait.
    size_t at = collected.find(marker);
    if (at != std::string_view::npos && holds(collected.substr(at + marker.size()), "\r\nOK\r\n"))
      return AnswerState::ok;
  }
  if (holds(collected, "\r\nERROR\r\n") || holds(collected, "+CMS ERROR:") ||
      holds(collected, "+CME ERROR:"))
    return AnswerState::failed;
  // A nearly full buffer leaves no room for the rest, so waiting on is pointless: with 2047 this
  // happens from 2045 characters. The test comes last, so an answer that just fits still counts as
  // ok.
  if (buffer_size >= 2 && collected.size() >= buffer_size - 2) return AnswerState::failed;
  return AnswerState::incomplete;
}

bool holds_final_result(std::string_view answer) {
  if (holds(answer, "\r\nOK\r\n") || holds(answer, "\r\nERROR\r\n")) return true;
  for (std::string_view error : {"+CMS ERROR:", "+CME ERROR:"}) {
    size_t at = answer.find(error);
    // The line end must follow the error text, so that the code after the colon has arrived in
    // full.
    if (at != std::string_view::npos && holds(answer.substr(at), "\r\n")) return true;
  }
  return false;
}

bool holds_prompt_or_final_result(std::string_view answer) {
  return holds(answer, ">") || holds_final_result(answer);
}

// Looks for the result only from the first entry on, so an earlier OK does not end the listing.
// Without an entry the whole text is searched, and a bare OK means a complete, empty listing.
// had_entries may be null.
bool cmgl_listing_complete(std::string_view collected, bool* had_entries) {
  size_t first = collected.find("+CMGL:");
  std::string_view rest = first == std::string_view::npos ? collected : collected.substr(first);
  if (had_entries) *had_entries = first != std::string_view::npos;
  return holds(rest, "\r\nOK\r\n") || holds(rest, "\r\nERROR\r\n") || holds(rest, "+CMS ERROR:") ||
         holds(rest, "+CME ERROR:");
}

std::vector<int> cmti_indexes(std::string_view text) {
  std::vector<int> indexes;
  for (size_t at = text.find("+CMTI:"); at != std::string_view::npos;
       at = text.find("+CMTI:", at + 6)) {
    size_t comma = text.find(',', at);
    // The search for a comma runs to the end of the text, so when it fails here no later "+CMTI:"
    // can have one either.
    if (comma == std::string_view::npos) break;
    // An index that cannot be read becomes 0 rather than being dropped. In +CMTI: "SM",3 the index
    // is the 3 after the comma.
    indexes.push_back(parse_leading_number(text.substr(comma + 1)).value_or(0));
  }
  return indexes;
}

std::vector<int> cmgl_indexes(std::string_view text) {
  std::vector<int> indexes;
  for (size_t at = text.find("+CMGL:"); at != std::string_view::npos;
       at = text.find("+CMGL:", at + 6))
    indexes.push_back(parse_leading_number(text.substr(at + 6)).value_or(0));
  return indexes;
}

// Leaves out the start of the name, so "+WIND: 4" matches.
bool holds_sim_ready(std::string_view buffer) { return holds(buffer, "IND: 4"); }

// Takes the command from its "+" on and wants it back in the answer: "AT+CSQ" looks for "+CSQ",
// and for "+CSQ: 17,99" the parse starts at "17,99", two characters past the colon. An answer that
// ends too soon gives none.
std::optional<int> signal_figure(std::string_view answer, std::string_view command) {
  size_t plus = command.find('+');
  if (plus == std::string_view::npos) return std::nullopt;
  if (!holds(answer, command.substr(plus))) return std::nullopt;
  size_t colon = answer.find(':');
  if (colon == std::string_view::npos || colon + 2 > answer.size()) return std::nullopt;
  return parse_leading_number(answer.substr(colon + 2));
}

std::optional<int> csq_figure(std::string_view text) {
  size_t at = text.find("CSQ:");
  if (at == std::string_view::npos) return std::nullopt;
  size_t colon_blank = text.find(": ", at);
  if (colon_blank == std::string_view::npos) return std::nullopt;
  return parse_leading_number(text.substr(colon_blank + 2));
}

// "07:08:09+08" gives "07:08:09". Without a sign the cut stays at npos and the whole text is
// returned.
std::string time_without_zone(std::string_view time) {
  size_t cut = time.find('+');
  if (cut == std::string_view::npos) cut = time.find('-');
  return std::string(time.substr(0, cut));
}

CmtParse parse_cmt_fields(std::string_view message, int charset_setting, ReceivedMessage& out) {
  size_t blank = message.find(' ');
  if (blank == std::string_view::npos) return CmtParse::malformed;
  size_t line_end = message.find("\r\n", blank);
  std::string_view line =
      message.substr(blank + 1, line_end == std::string_view::npos ? std::string_view::npos
                                                                   : line_end - blank - 1);
  std::vector<Field> fields = header_fields(line);
  // sender, alpha, time stamp: without them there is nothing to forward
  if (fields.size() < 3 || !fields[0].quoted || !fields[2].quoted) return CmtParse::malformed;
  // Filled locally and moved to out at the very end, so out is untouched unless the result is ok.
  ReceivedMessage message_fields;
  message_fields.sender = std::string(fields[0].value);
  std::string time;
  if (!split_timestamp(fields[2].value, message_fields.date, time)) return CmtParse::malformed;
  message_fields.time = time_without_zone(time);

  // The part between the time stamp and the service-centre address (tooa,
  // fo, pid, dcs) names the class from its tenth character on.
  size_t class_begin = line.find('"', fields[2].begin + 1);
  // The search starts just after the opening quote of the time stamp and so finds its closing one;
  // the next quote opens the service-centre address.
  if (class_begin == std::string_view::npos) return CmtParse::malformed;
  ++class_begin;
  size_t class_end = line.find('"', class_begin);
  std::string_view class_part = line.substr(
      class_begin, class_end == std::string_view::npos ? std::string_view::npos : class_end - class_begin);
  if (class_part.empty()) return CmtParse::malformed;
  // With ,145,4,0,8, as the part, nine characters are skipped and "8," is left, giving class 2. A
  // two-digit second number moves everything by one: ,145,17,0,0, leaves ",0," and gives class 0.
  // A part of nine characters or fewer falls back to charset_setting.
  std::string_view from_tenth = class_part.size() > 9 ? class_part.substr(9) : std::string_view{};
  if (holds(from_tenth, "8"))
    message_fields.message_class = 2;
  else if (holds(from_tenth, "4"))
    message_fields.message_class = 1;
  else if (holds(from_tenth, "0"))
    message_fields.message_class = 0;
  else
    message_fields.message_class = charset_setting;

  // service-centre address and its type
  if (fields.size() < 9 || !fields[7].quoted || fields[7].value.empty() || fields[8].value.empty())
    return CmtParse::missing_sca;
  // Tested after the address, so a line that breaks off before the address is reported as
  // missing_sca and not as malformed.
  if (fields.size() < 10 || fields[9].value.empty() || line_end == std::string_view::npos)
    return CmtParse::malformed;

  std::string_view text = message.substr(line_end + 2);
  if (text.size() > 2 && text.substr(text.size() - 2) == "\r\n") text.remove_suffix(2);
  // Longer text is cut to 280 characters here, whereas parse_cmgr_fields refuses it.
  message_fields.text = std::string(text.substr(0, 280));
  out = std::move(message_fields);
  return CmtParse::ok;
}

CmgrParse parse_cmgr_fields(std::string_view answer, int charset_setting, ReceivedMessage& out) {
  size_t start = answer.find("+CMGR:");
  if (start == std::string_view::npos) return CmgrParse::malformed;
  std::string_view copy = answer.substr(start);
  size_t ok = copy.find("\r\n\r\nOK\r\n");
  // Cuts the closing OK off with the line ends before it, so the text below needs no trimming.
  // Without that ending the copy runs to the end of the answer.
  if (ok != std::string_view::npos) copy = copy.substr(0, ok);
  size_t blank = copy.find(' ');
  if (blank == std::string_view::npos) return CmgrParse::malformed;
  size_t line_end = copy.find("\r\n", blank);
  std::string_view line = copy.substr(
      blank + 1, line_end == std::string_view::npos ? std::string_view::npos : line_end - blank - 1);
  std::vector<Field> fields = header_fields(line);
  if (fields.size() < 4 || !fields[1].quoted) return CmgrParse::malformed;
  ReceivedMessage message;
  message.sender = std::string(fields[1].value);
  std::string time;
  if (!split_timestamp(fields[3].value, message.date, time)) return CmgrParse::malformed;
  size_t sign = time.find_first_of("+-");
  // A zone sign is required here, unlike in parse_cmt_fields, and a time that starts with the sign
  // is refused too.
  if (sign == std::string::npos || sign == 0) return CmgrParse::headers_missing;
  message.time = time.substr(0, sign);
  if (fields.size() < 5 || fields[4].value.empty()) return CmgrParse::headers_missing;
  if (fields.size() < 8) return CmgrParse::malformed;
  // The class comes from this one whole field, so "8" gives 2, while a value such as "18" matches
  // none of the three and takes charset_setting.
  std::string_view dcs = fields[7].value;
  if (dcs == "8")
    message.message_class = 2;
  else if (dcs == "4")
    message.message_class = 1;
  else if (dcs == "0")
    message.message_class = 0;
  else
    message.message_class = charset_setting;
  if (fields.size() < 9 || !fields[8].quoted || fields[8].value.empty()) return CmgrParse::missing_sca;
  if (fields.size() < 11 || fields[9].value.empty() || fields[10].value.empty() ||
      line_end == std::string_view::npos)
    return CmgrParse::malformed;
  std::string_view text = copy.substr(line_end + 2);
  // 280 characters pass and 281 are refused, with out left as it was.
  if (text.size() >= 281) return CmgrParse::text_too_long;
  message.text = std::string(text);
  out = std::move(message);
  return CmgrParse::ok;
}

// The class goes into the record as decimal text, while the modem index is passed as a number.
std::string smsg_record(const ReceivedMessage& message, int modem_index) {
  return encode_received_record({modem_index, message.sender, message.date, message.time, message.text,
                                 std::to_string(message.message_class)});
}

}  // namespace zept::mlink
