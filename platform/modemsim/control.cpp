/*
 * Turns one line of the control protocol into calls on the modem and builds the reply text.
 * run_control_command cuts the line into words and branches on the first; inject and fault rules
 * get the raw rest of the line instead and parse it themselves. Nothing here sleeps: a wait comes
 * back as a flagged reply that the caller settles later. No state is kept between calls,
 * everything lives in the modem. Message texts are escaped in listings so that each message stays
 * on one line.
 */
#include "control.h"

#include <charconv>
#include <ctime>
#include <sstream>
#include <vector>

namespace modemsim {

namespace {

// Runs of blanks collapse and blank text gives an empty vector, so a message text cannot be
// rebuilt from the words; inject reads the raw line for that reason.
std::vector<std::string> split_words(std::string_view text) {
  std::vector<std::string> words;
  std::istringstream in{std::string(text)};
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// The whole text must be a decimal number: "12x", " 12", "+12" and values too large for a long
// give nullopt. "-5" is accepted, so callers check the range themselves.
std::optional<long> to_number(std::string_view text) {
  long value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// UTC with the milliseconds cut, not rounded: 12.5 ends in "00:00:12.500Z". The tm fields count
// years from 1900 and months from 0, hence the two additions.
std::string iso_time(double unix_time) {
  time_t seconds = static_cast<time_t>(unix_time);
  struct tm utc {};
  gmtime_r(&seconds, &utc);
  char text[64];
  snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
           utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>((unix_time - static_cast<double>(seconds)) * 1000));
  return text;
}

ControlReply done(std::string text) { return ControlReply{std::move(text) + "\n"}; }

// Ends with its own OK line, so it is sent as it stands and not through done().
const char kHelp[] =
    "commands:\n"
    "  status\n"
    "  inject SENDER [route=auto|cmt|cmti|store] [enc=gsm7|8bit|ucs2] [dcs=N] [mem=SM|ME]\n"
    "         [time=yy/MM/dd,hh:mm:ss+zz] [sca=NUMBER] [type=N] [--] TEXT\n"
    "  sim remove|insert|ready|wind N\n"
    "  signal RSSI [BER]\n"
    "  fault silence|error|cms N|cme N|slow MS|split [count=N] [cmd=TEXT] [pause=MS] [at=prompt]\n"
    "  fault clear | faults\n"
    "  submitted | clear-submitted | wait-submitted N [timeout=SECONDS]\n"
    "  stored [SM|ME] | clear-stored [SM|ME]\n"
    "OK\n";

// Reads the sender, then KEY=VALUE options until a word is not one, and takes the rest as text. In
// "+123 route=cmt Hello a=b" the option is consumed, "Hello" has no '=', and the text is "Hello
// a=b".
ControlReply inject(Modem& modem, std::string_view args) {
  Injection message;
  std::istringstream in{std::string(args)};
  if (!(in >> message.sender)) return done("ERROR inject needs a sender and a text");
  std::string rest;
  std::getline(in, rest);
  size_t pos = 0;
  bool text_started = false;
  while (!text_started) {
    size_t start = rest.find_first_not_of(' ', pos);
    // Nothing but options or blanks were left: the text is empty and the message is still
    // injected.
    if (start == std::string::npos) {
      pos = rest.size();
      break;
    }
    size_t end = rest.find(' ', start);
    std::string word = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t eq = word.find('=');
    std::string key = eq == std::string::npos ? word : word.substr(0, eq);
    std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
    // Steps over one blank only. After "--" any further blanks therefore belong to the text, while
    // without "--" the blanks before the text are dropped.
    auto next = [&] { pos = end == std::string::npos ? rest.size() : end + 1; };
    if (word == "--") {
      next();
      break;
    }
    if (eq == std::string::npos) {
      pos = start;
      break;
    }
    // A known key with a bad value is an error and not the start of the text, so a text that
    // begins with something like "type=" needs "--" before it.
    if (key == "route") {
      if (value == "auto") message.route = Route::Auto;
      else if (value == "cmt") message.route = Route::Direct;
      else if (value == "cmti") message.route = Route::Notify;
      else if (value == "store") message.route = Route::Silent;
      else return done("ERROR route is auto, cmt, cmti or store");
    } else if (key == "enc") {
      if (value == "gsm7") message.alphabet = Alphabet::Gsm7;
      else if (value == "8bit") message.alphabet = Alphabet::Data8;
      else if (value == "ucs2") message.alphabet = Alphabet::Ucs2;
      else return done("ERROR enc is gsm7, 8bit or ucs2");
    } else if (key == "dcs") {
      auto n = to_number(value);
      if (!n || *n < 0 || *n > 255) return done("ERROR dcs is a number 0-255");
      message.dcs = static_cast<int>(*n);
    } else if (key == "mem") {
      auto m = memory_from_name(value);
      if (!m) return done("ERROR mem is SM or ME");
      message.memory = *m;
    } else if (key == "time") {
      auto t = Timestamp::parse(value);
      if (!t) return done("ERROR time is yy/MM/dd,hh:mm:ss+zz");
      message.timestamp = *t;
    } else if (key == "sca") {
      message.service_centre = value;
    } else if (key == "type") {
      // A type-of-address octet has its top bit set, so the lowest value is 128.
      auto n = to_number(value);
      if (!n || *n < 128 || *n > 255) return done("ERROR type is a number 128-255");
      message.sender_type = static_cast<int>(*n);
    } else {
      pos = start;  // the text itself holds a '='
      break;
    }
    next();
  }
  // Escapes are resolved after the options are split off, so an escaped character cannot change
  // where the text begins. substr throws when the position is past the end, hence the min.
  message.text = unescape_text(rest.substr(std::min(pos, rest.size())));
  return done(modem.inject(message));
}

// "wind" takes exactly one number from 0 up; a missing, extra or unreadable word falls through to
// the usage error.
ControlReply sim(Modem& modem, const std::vector<std::string>& words) {
  if (words.size() < 2) return done("ERROR sim remove|insert|ready|wind N");
  if (words[1] == "remove") modem.remove_sim();
  else if (words[1] == "insert") modem.insert_sim();
  else if (words[1] == "ready") modem.sim_ready_now();
  else if (words[1] == "wind" && words.size() == 3 && to_number(words[2]) && *to_number(words[2]) >= 0)
    modem.raw_indication(static_cast<int>(*to_number(words[2])));
  else return done("ERROR sim remove|insert|ready|wind N");
  return done("OK");
}

// Lists both memories, SIM first, unless one is named. The closing count covers all the memories
// listed.
ControlReply list_stored(Modem& modem, const std::vector<std::string>& words) {
  std::vector<Memory> memories = {Memory::Sim, Memory::Modem};
  if (words.size() > 1) {
    auto m = memory_from_name(words[1]);
    if (!m) return done("ERROR stored [SM|ME]");
    memories = {*m};
  }
  std::string out;
  int count = 0;
  for (Memory m : memories) {
    MessageMemory& mem = modem.memory(m);
    for (int index : mem.indexes()) {
      // Dereferenced without a check: this relies on indexes() naming only occupied places.
      const StoredMessage* stored = mem.at(index);
      const SmsDeliver& d = stored->message;
      std::u32string text;
      // Each alphabet is brought to Unicode code points first, so that one conversion to UTF-8
      // serves all three.
      switch (alphabet_from_dcs(d.dcs)) {
        case Alphabet::Gsm7: text = gsm_to_unicode(d.data.payload); break;
        case Alphabet::Data8:
          // 8-bit data has no character set, so each byte becomes the code point of the same
          // value. Without the cast a byte such as 0xE9 could be a negative char and turn into a
          // huge code point.
          for (char ch : d.data.payload) text.push_back(static_cast<uint8_t>(ch));
          break;
        case Alphabet::Ucs2: text = ucs2_to_unicode(d.data.payload); break;
      }
      // The text comes last because it may hold blanks. The fourth character of the status becomes
      // '_' to keep that field one word, as in "REC_UNREAD".
      out += std::string("stored mem=") + memory_name(m) + " index=" + std::to_string(index) + " status=" +
             std::string(status_text(stored->status)).replace(3, 1, "_") + " sender=" + d.originator.value +
             " dcs=" + std::to_string(d.dcs) + " text=" + escape_text(unicode_to_utf8(text)) + "\n";
      ++count;
    }
  }
  return ControlReply{out + "OK " + std::to_string(count) + "\n"};
}

}  // namespace

// Works byte by byte, which leaves UTF-8 intact since bytes of multibyte characters are all 0x80
// or above. The backslash is escaped too, so that unescape_text can tell a real line feed from a
// typed backslash and 'n'.
std::string escape_text(std::string_view utf8) {
  std::string out;
  for (char ch : utf8) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out.push_back(ch);
    }
  }
  return out;
}

std::string unescape_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char next = text[++i];
    if (next == 'n') out.push_back('\n');
    else if (next == 'r') out.push_back('\r');
    else if (next == 't') out.push_back('\t');
    else if (next == 'u' && i + 4 >= text.size()) out += "\\u";
    else if (next == 'u') {
      unsigned value = 0;
      auto result = std::from_chars(text.data() + i + 1, text.data() + i + 5, value, 16);
      if (result.ec == std::errc() && result.ptr == text.data() + i + 5) {
        out += unicode_to_utf8(std::u32string(1, static_cast<char32_t>(value)));
        // Skips the four digits; the loop's own step then moves past the last one.
        i += 4;
      } else {
        out += "\\u";
      }
    } else {
      out.push_back(next);
    }
  }
  return out;
}

std::string format_submitted(const Modem& modem) {
  std::string out;
  for (const SubmittedMessage& m : modem.submitted()) {
    out += "message seq=" + std::to_string(m.sequence) + " mr=" + std::to_string(m.reference) +
           " time=" + iso_time(m.unix_time) + " number=" + m.number + " type=" + std::to_string(m.number_type) +
           " encoding=" + alphabet_name(m.alphabet) + " dcs=" + std::to_string(m.dcs) +
           " mode=" + (m.pdu_mode ? "pdu" : "text") + " udh=" + m.header_hex + " data=" + m.data_hex +
           " text=" + escape_text(m.text) + "\n";
  }
  return out + "OK " + std::to_string(modem.submitted().size()) + "\n";
}

// Accepts a line with or without its CR LF. An unknown verb or bad arguments give an ERROR line.
ControlReply run_control_command(Modem& modem, std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  std::vector<std::string> words = split_words(line);
  if (words.empty()) return done("ERROR empty command (try help)");
  const std::string& verb = words[0];
  if (verb == "help") return ControlReply{kHelp};
  if (verb == "status") return done("OK " + modem.describe());
  if (verb == "inject") {
    // Only blanks can precede the verb, so the first match is the verb itself; 6 is its length.
    size_t start = line.find("inject") + 6;
    return inject(modem, line.substr(start));
  }
  if (verb == "sim") return sim(modem, words);
  if (verb == "signal") {
    auto rssi = words.size() > 1 ? to_number(words[1]) : std::nullopt;
    // A missing BER becomes 99, but one that is given and unreadable is refused.
    auto ber = words.size() > 2 ? to_number(words[2]) : std::optional<long>(99);
    if (!rssi || !ber || *rssi < 0 || *rssi > 99 || *ber < 0 || *ber > 99) return done("ERROR signal RSSI [BER]");
    modem.set_signal(static_cast<int>(*rssi), static_cast<int>(*ber));
    return done("OK");
  }
  if (verb == "fault") {
    if (words.size() == 2 && words[1] == "clear") {
      modem.faults().clear();
      return done("OK");
    }
    std::string error;
    size_t start = line.find("fault") + 5;
    auto rule = parse_fault(line.substr(start), &error);
    if (!rule) return done("ERROR " + error);
    modem.faults().add(*rule);
    // Answers with the rule as stored, defaults included: "fault silence" gives "OK silence
    // count=1".
    return done("OK " + describe_fault(*rule));
  }
  if (verb == "faults") {
    std::string out;
    for (const FaultRule& rule : modem.faults().rules()) out += "fault " + describe_fault(rule) + "\n";
    return ControlReply{out + "OK " + std::to_string(modem.faults().rules().size()) + "\n"};
  }
  if (verb == "submitted") return ControlReply{format_submitted(modem)};
  if (verb == "clear-submitted") {
    modem.clear_submitted();
    return done("OK");
  }
  if (verb == "wait-submitted") {
    auto count = words.size() > 1 ? to_number(words[1]) : std::nullopt;
    if (!count || *count < 0) return done("ERROR wait-submitted N [timeout=SECONDS]");
    double seconds = 30;
    for (size_t i = 2; i < words.size(); ++i) {
      if (words[i].rfind("timeout=", 0) != 0) return done("ERROR wait-submitted N [timeout=SECONDS]");
      seconds = std::atof(words[i].c_str() + 8);
    }
    // The text stays empty; the caller owes the OK or ERROR line once the count is reached or the
    // time has passed.
    ControlReply reply;
    reply.wait = true;
    reply.wait_count = static_cast<size_t>(*count);
    reply.wait_seconds = seconds;
    return reply;
  }
  if (verb == "stored") return list_stored(modem, words);
  if (verb == "clear-stored") {
    if (words.size() > 1) {
      auto m = memory_from_name(words[1]);
      if (!m) return done("ERROR clear-stored [SM|ME]");
      modem.memory(*m).clear();
    } else {
      modem.memory(Memory::Sim).clear();
      modem.memory(Memory::Modem).clear();
    }
    return done("OK");
  }
  return done("ERROR unknown command '" + verb + "' (try help)");
}

}  // namespace modemsim
