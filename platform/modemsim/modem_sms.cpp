// The message commands: memories, modes, indications, reading, listing,
// deleting and sending, in text mode and in PDU mode.
#include <cctype>

#include "modem.h"

namespace modemsim {

namespace {
// Keeps the message settings, reads, lists and deletes stored messages, and sends new ones, in
// text or PDU mode as profile_.cmgf says. Sending takes two steps: cmd_cmgs checks the header,
// leaves a PendingSend and asks for the prompt, then finish_body turns the collected body into an
// SmsSubmit and hands it to submit. Setting commands with several arguments work on a copy and
// store it once all are valid, so a refused command changes nothing. Commands that touch messages
// first ask sms_ready, which writes the error itself. Reading and listing use the first memory
// chosen by +CPMS and mark unread messages as read.
std::optional<int> set_number(const AtCommand& command, size_t i, long low, long high) {
  auto n = command.number(i);
  if (!n || *n < low || *n > high) return std::nullopt;
  return static_cast<int>(*n);
}
int address_type(const Address& a) { return a.type; }
// Derives the address type from the number: 145, international, for a leading plus, otherwise 129,
// also for an empty number.
int sca_type(const std::string& sca) { return !sca.empty() && sca[0] == '+' ? 145 : 129; }
// Accepts digits, star and hash anywhere and a plus in first place only, with at least one digit.
// So +4412 and *100# pass, while a lone plus, 44+12 and an empty string do not.
bool is_dial_string(std::string_view number) {
  if (number.empty()) return false;
  bool digit = false;
  for (size_t i = 0; i < number.size(); ++i) {
    char c = number[i];
    // The cast matters because std::isdigit is undefined for a negative char, which a byte of
    // UTF-8 text can be.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digit = true;
    } else if (!(c == '*' || c == '#' || (c == '+' && i == 0))) {
      return false;
    }
  }
  return digit;
}
}  // namespace

// ---- text forms ----

std::string Modem::te_text(std::string_view utf8) const {
  // In UCS2 mode each 16-bit unit becomes four hexadecimal digits, so the letter A is sent as
  // 0041. In the other modes the UTF-8 text goes out unchanged.
  if (profile_.cscs == TeCharset::Ucs2) return to_hex(unicode_to_ucs2(utf8_to_unicode(utf8)));
  return std::string(utf8);
}

// The reverse of te_text for addresses: in UCS2 mode 002B0031 becomes +1. Text whose length is not
// a multiple of four, or that from_hex cannot read, is taken as plain characters, so a terminal
// may still give an ordinary number in that mode.
std::string Modem::from_te_address(std::string_view text) const {
  if (profile_.cscs == TeCharset::Ucs2 && text.size() % 4 == 0) {
    if (auto raw = from_hex(text)) return unicode_to_utf8(ucs2_to_unicode(*raw));
  }
  return std::string(text);
}

// Builds the fields that follow the result name, without the name itself. The empty field after
// the originator is the place of the phone book name, and commas must stay for the later fields to
// keep their positions.
std::string Modem::message_header_text(const StoredMessage& stored, bool with_status) const {
  const SmsDeliver& m = stored.message;
  std::string text;
  if (with_status) text += std::string("\"") + status_text(stored.status) + "\",";
  text += "\"" + te_text(m.originator.value) + "\",,\"" + m.timestamp.text() + "\"";
  if (profile_.csdh == 1) {
    // Rebuilds the first octet of a delivered message: 0x04 says that no more messages are waiting
    // and 0x40 that a user data header is present. The terminal sees 4 without a header and 68
    // with one.
    int fo = 0x04 | (m.data.header.empty() ? 0 : 0x40);
    text += "," + std::to_string(address_type(m.originator)) + "," + std::to_string(fo) + "," +
            std::to_string(m.pid) + "," + std::to_string(m.dcs) + ",\"" + te_text(m.smsc) + "\"," +
            std::to_string(sca_type(m.smsc)) + "," +
            std::to_string(user_data_length(alphabet_from_dcs(m.dcs), m.data));
  }
  return text;
}

// Picks the form by the message's own coding, not by the terminal's setting alone: 7-bit text is
// converted to the terminal's character set, while UCS2 text is always shown as hexadecimal.
std::string Modem::message_data_text(const SmsDeliver& message) const {
  switch (alphabet_from_dcs(message.dcs)) {
    case Alphabet::Gsm7: return gsm_to_te(profile_.cscs, message.data.payload);
    case Alphabet::Data8:
      // Octets go as they are unless the terminal asked for a hexadecimal form.
      if (profile_.cscs == TeCharset::Hex || profile_.cscs == TeCharset::Ucs2) return to_hex(message.data.payload);
      return message.data.payload;
    case Alphabet::Ucs2: return to_hex(message.data.payload);
  }
  return "";
}

// The length handed back is the encoder's count for the TPDU, not the number of octets in the
// string, so callers must report it as given and not derive it from the text.
std::string Modem::message_pdu_hex(const SmsDeliver& message, int* tpdu_length) const {
  EncodedPdu pdu = encode_sms_deliver(message);
  *tpdu_length = pdu.tpdu_length;
  return to_hex(pdu.octets);
}

// Returns exactly two lines for a message in either mode, the header and the body. cmd_cmgl counts
// on this when it divides the number of lines by two.
std::vector<std::string> Modem::listing_lines(int index, const StoredMessage& stored) const {
  const SmsDeliver& m = stored.message;
  if (profile_.cmgf == 1) {
    std::string head = "+CMGL: " + std::to_string(index) + ",\"" + status_text(stored.status) + "\",\"" +
                       te_text(m.originator.value) + "\",,\"" + m.timestamp.text() + "\"";
    // Adds fewer fields than message_header_text does: a listing gets only the address type and
    // the length of the data.
    if (profile_.csdh == 1)
      head += "," + std::to_string(address_type(m.originator)) + "," +
              std::to_string(user_data_length(alphabet_from_dcs(m.dcs), m.data));
    return {head, message_data_text(m)};
  }
  int length = 0;
  std::string hex = message_pdu_hex(m, &length);
  // PDU mode gives the status as a number where text mode gives its name.
  return {"+CMGL: " + std::to_string(index) + "," + std::to_string(static_cast<int>(stored.status)) + ",," +
              std::to_string(length),
          hex};
}

// Returns false after putting the error in the reply, so a caller must simply stop. 310 means no
// SIM and 314 a busy one, the message counterparts of errors 10 and 14 of the general commands.
bool Modem::sms_ready(Reply& reply) const {
  if (sim_ == SimState::Absent) {
    reply.cms(310);
    return false;
  }
  if (sim_ == SimState::Inserted) {
    reply.cms(314);
    return false;
  }
  return true;
}

// ---- settings ----

void Modem::cmd_csms(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CSMS: (0,1)");
  if (command.form == AtForm::Read) return reply.line("+CSMS: " + std::to_string(profile_.csms) + ",1,1,1");
  // The form and the argument count are tested first, so +CSMS=1,1 or a bare command ends as an
  // error and the stored service stays.
  auto n = command.form == AtForm::Set && command.arguments.size() == 1 ? set_number(command, 0, 0, 1) : std::nullopt;
  if (!n) return reply.error();
  // Service 1 is what cmd_cnma requires before it accepts an acknowledgement.
  profile_.csms = *n;
  reply.line("+CSMS: 1,1,1");
}

void Modem::cmd_cpms(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CPMS: (\"SM\",\"ME\"),(\"SM\",\"ME\"),(\"SM\",\"ME\")");
  if (!sms_ready(reply)) return;
  reply.delay += config_.timing.storage;
  // Gives used and total places for one memory, so 3 messages in a memory of 20 appear as 3,20.
  auto counts = [this](Memory m) {
    MessageMemory& mem = memory(m);
    return std::to_string(mem.used()) + "," + std::to_string(mem.capacity());
  };
  if (command.form == AtForm::Read) {
    std::string text = "+CPMS: ";
    for (int i = 0; i < 3; ++i) {
      if (i) text += ",";
      text += std::string("\"") + memory_name(profile_.cpms[i]) + "\"," + counts(profile_.cpms[i]);
    }
    return reply.line(text);
  }
  if (command.form != AtForm::Set || command.arguments.empty() || command.arguments.size() > 3) return reply.error();
  std::array<Memory, 3> chosen = profile_.cpms;
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    auto name = command.text(i);
    if (!name) {
      // The first memory must be named. A later argument without text keeps the memory chosen
      // before, so giving only the first changes reading and deleting but not the other two.
      if (i == 0) return reply.error();
      continue;
    }
    auto m = memory_from_name(*name);
    if (!m) return reply.cms(302);
    chosen[i] = *m;
  }
  profile_.cpms = chosen;
  // The answer to a Set form has the counts without the memory names, unlike the Read form above.
  reply.line("+CPMS: " + counts(chosen[0]) + "," + counts(chosen[1]) + "," + counts(chosen[2]));
}

void Modem::cmd_cmgf(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CMGF: (0,1)");
  if (command.form == AtForm::Read) return reply.line("+CMGF: " + std::to_string(profile_.cmgf));
  auto n = command.form == AtForm::Set && command.arguments.size() == 1 ? set_number(command, 0, 0, 1) : std::nullopt;
  if (!n) return reply.error();
  // Later commands read this mode when they run. A send already begun is not affected, because
  // cmd_cmgs notes the mode in its PendingSend.
  profile_.cmgf = *n;
}

void Modem::cmd_csdh(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CSDH: (0,1)");
  if (command.form == AtForm::Read) return reply.line("+CSDH: " + std::to_string(profile_.csdh));
  if (command.form == AtForm::Action) {
    profile_.csdh = 0;
    return;
  }
  auto n = command.arguments.size() == 1 ? set_number(command, 0, 0, 1) : std::nullopt;
  if (!n) return reply.error();
  profile_.csdh = *n;
}

void Modem::cmd_cnmi(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CNMI: (0-3),(0-3),(0-3),(0-2),(0,1)");
  const auto& c = profile_.cnmi;
  if (command.form == AtForm::Read)
    return reply.line("+CNMI: " + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) +
                      "," + std::to_string(c[3]) + "," + std::to_string(c[4]));
  if (command.form != AtForm::Set || command.arguments.empty() || command.arguments.size() > 5) return reply.error();
  // The highest value for each position; it must agree with the ranges in the Test answer above.
  static constexpr int kHighest[5] = {3, 3, 3, 2, 1};
  std::array<int, 5> chosen = profile_.cnmi;
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    // An argument left out keeps its value. With 2,1,0,0,0 in force, +CNMI=,2 gives 2,2,0,0,0.
    if (!command.arguments[i].present) continue;
    auto n = set_number(command, i, 0, kHighest[i]);
    if (!n) return reply.cms(302);
    chosen[i] = *n;
  }
  profile_.cnmi = chosen;
}

void Modem::cmd_cnma(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line(profile_.cmgf == 0 ? "+CNMA: (0-2)" : "");
  int kind = 0;
  if (command.form == AtForm::Set) {
    // In text mode only the bare command is valid, since the number that accepts or refuses
    // belongs to PDU mode.
    if (profile_.cmgf == 1) return reply.error();
    auto n = command.arguments.size() == 1 ? set_number(command, 0, 0, 2) : std::nullopt;
    if (!n) return reply.cms(304);
    kind = *n;
  } else if (command.form != AtForm::Action) {
    return reply.error();
  }
  // An acknowledgement makes sense only under service 1 and while a delivered message waits for
  // it; otherwise the answer is error 340, no acknowledgement expected.
  if (profile_.csms != 1 || !awaiting_ack_) return reply.cms(340);
  // 0 and 1 both accept the message, which is then just dropped from waiting.
  if (kind == 2) {
    // Refused: the network keeps it and delivers it again, into memory.
    store_and_notify(std::move(*awaiting_ack_), profile_.cpms[2], false);
  }
  // Must follow the move above, which leaves the optional filled with a moved-from message.
  // Clearing it makes a second +CNMA fail.
  awaiting_ack_.reset();
  log("**", "message acknowledged");
}

void Modem::cmd_csmp(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  // A reference into the profile, so the assignment at the end is what stores the new values.
  auto& p = profile_.csmp;
  if (command.form == AtForm::Read)
    return reply.line("+CSMP: " + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) +
                      "," + std::to_string(p[3]));
  if (command.form != AtForm::Set || command.arguments.empty() || command.arguments.size() > 4) return reply.error();
  std::array<int, 4> chosen = p;
  for (size_t i = 0; i < command.arguments.size(); ++i) {
    const AtArgument& a = command.arguments[i];
    if (!a.present) continue;
    if (i == 1 && a.quoted) continue;  // an absolute validity period: kept as the relative one
    auto n = set_number(command, i, 0, 255);
    if (!n) return reply.cms(305);
    chosen[i] = *n;
  }
  p = chosen;
}

void Modem::cmd_cmms(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CMMS: (0-2)");
  if (command.form == AtForm::Read) return reply.line("+CMMS: " + std::to_string(profile_.cmms));
  // Only the first argument is looked at.
  auto n = command.form == AtForm::Set ? set_number(command, 0, 0, 2) : std::nullopt;
  if (!n) return reply.error();
  profile_.cmms = *n;
}

// ---- memories ----

void Modem::cmd_cmgl(const AtCommand& command, Reply& reply) {
  bool text_mode = profile_.cmgf == 1;
  if (command.form == AtForm::Test)
    return reply.line(text_mode ? "+CMGL: (\"REC UNREAD\",\"REC READ\",\"STO UNSENT\",\"STO SENT\",\"ALL\")"
                                : "+CMGL: (0-4)");
  if (command.form == AtForm::Read) return reply.error();
  if (!sms_ready(reply)) return;
  // The bare command lists as if 0 had been given, the filter for unread messages. 4 stands for
  // all and matches no single status.
  int filter = 0;
  if (command.form == AtForm::Set) {
    const AtArgument* a = command.argument(0);
    if (command.arguments.size() != 1 || !a || !a->present) return reply.cms(text_mode ? 305 : 304);
    std::optional<int> chosen;
    // Text mode takes a quoted status name and PDU mode an unquoted number. The wrong kind for the
    // mode leaves chosen empty and gives that mode's parameter error.
    if (text_mode && a->quoted) chosen = status_filter_from_text(a->text);
    if (!text_mode && !a->quoted) chosen = set_number(command, 0, 0, 4);
    if (!chosen) return reply.cms(text_mode ? 305 : 304);
    filter = *chosen;
  }
  MessageMemory& mem = memory(profile_.cpms[0]);
  std::vector<std::string> lines;
  for (int index : mem.indexes()) {
    StoredMessage* stored = mem.at(index);
    if (filter != 4 && static_cast<int>(stored->status) != filter) continue;
    // The lines are made before the status changes below, so a message read for the first time is
    // still listed as unread.
    for (std::string& line : listing_lines(index, *stored)) lines.push_back(std::move(line));
    if (stored->status == MessageStatus::RecUnread) stored->status = MessageStatus::RecRead;
  }
  // Each message has two lines, so six lines add three times per_message to the fixed storage
  // time.
  reply.delay += config_.timing.storage + config_.timing.per_message * static_cast<double>(lines.size() / 2);
  // With nothing to list, the reply has no block and the command still succeeds.
  if (!lines.empty()) reply.block(lines);
}

void Modem::cmd_cmgr(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Set || command.arguments.size() != 1) return reply.error();
  if (!sms_ready(reply)) return;
  reply.delay += config_.timing.storage;
  auto index = command.number(0);
  MessageMemory& mem = memory(profile_.cpms[0]);
  // Places count from 1 up to the capacity. The check comes before the cast, and an empty place
  // within the range gives the same error 321 below.
  if (!index || *index < 1 || *index > mem.capacity()) return reply.cms(321);
  StoredMessage* stored = mem.at(static_cast<int>(*index));
  if (!stored) return reply.cms(321);
  if (profile_.cmgf == 1) {
    reply.block({"+CMGR: " + message_header_text(*stored, true), message_data_text(stored->message)});
  } else {
    int length = 0;
    std::string hex = message_pdu_hex(stored->message, &length);
    reply.block({"+CMGR: " + std::to_string(static_cast<int>(stored->status)) + ",," + std::to_string(length), hex});
  }
  // Done after the block is built, so the reply shows the status the message had before this read.
  if (stored->status == MessageStatus::RecUnread) stored->status = MessageStatus::RecRead;
}

void Modem::cmd_cmgd(const AtCommand& command, Reply& reply) {
  MessageMemory& mem = memory(profile_.cpms[0]);
  if (command.form == AtForm::Test) return reply.line("+CMGD: (1-" + std::to_string(mem.capacity()) + "),(0-4)");
  if (command.form != AtForm::Set || command.arguments.empty() || command.arguments.size() > 2) return reply.error();
  if (!sms_ready(reply)) return;
  reply.delay += config_.timing.storage;
  int flag = 0;
  if (command.arguments.size() == 2 && command.arguments[1].present) {
    auto f = set_number(command, 1, 0, 4);
    if (!f) return reply.cms(302);
    flag = *f;
  }
  // Without a flag, or with 0, the index picks the one message to erase. With any other flag the
  // index is not looked at.
  if (flag == 0) {
    auto index = command.number(0);
    if (!index || *index < 1 || *index > mem.capacity()) return reply.cms(321);
    mem.erase(static_cast<int>(*index));
    return;
  }
  // Messages are erased while this loop runs, so it relies on indexes() giving a list that erase
  // does not alter.
  for (int index : mem.indexes()) {
    MessageStatus status = mem.at(index)->status;
    // The flags build on each other: 1 removes read messages, 2 sent ones too, 3 also unsent ones,
    // and 4 everything. Unread messages therefore go only with 4.
    bool remove = flag == 4 || status == MessageStatus::RecRead ||
                  (flag >= 2 && status == MessageStatus::StoSent) || (flag >= 3 && status == MessageStatus::StoUnsent);
    if (remove) mem.erase(index);
  }
}

// ---- sending ----

void Modem::cmd_cmgs(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Set || command.arguments.empty()) return reply.error();
  if (!sms_ready(reply)) return;
  // Filled in locally and stored at the end, so a refused command leaves pending_send_ untouched.
  PendingSend send;
  if (profile_.cmgf == 0) {
    // PDU mode takes one argument, the length of the TPDU, which finish_body later passes to the
    // decoder along with the octets.
    auto length = command.arguments.size() == 1 ? set_number(command, 0, 1, 164) : std::nullopt;
    if (!length) return reply.cms(304);
    send.pdu = true;
    send.pdu_length = *length;
  } else {
    if (command.arguments.size() > 2) return reply.cms(305);
    auto number = command.text(0);
    if (!number) return reply.cms(305);
    send.number = from_te_address(*number);
    // Checked after the conversion, because in UCS2 mode the raw argument is hexadecimal and not
    // yet a number that can be dialled.
    if (!is_dial_string(send.number)) return reply.cms(305);
    auto toda = command.number(1);
    if (command.arguments.size() == 2 && command.arguments[1].present && (!toda || *toda < 128 || *toda > 255))
      return reply.cms(305);
    send.number_type = toda ? static_cast<int>(*toda) : 129;
    // Makes number and type agree: a leading plus overrides the type given, and type 145 adds a
    // missing plus. So 4412 with 145 becomes +4412, and +4412 with 129 is sent as 145.
    if (send.number[0] == '+') send.number_type = 145;
    if (send.number_type == 145 && send.number[0] != '+') send.number = "+" + send.number;
  }
  pending_send_ = send;
  // The command has no final result yet. It asks for the prompt, and the real answer comes from
  // finish_body once the body has ended.
  reply.final = Final::Prompt;
  reply.delay += config_.timing.prompt;
}

// Second half of cmd_cmgs, for a body that was completed or given up. The Reply starts as a
// success and turns into an error if a step fails, so its final field decides which answer goes
// out.
void Modem::finish_body(bool cancelled) {
  PendingSend send = std::move(pending_send_);
  // Clears the pending send before any of the returns below, so that no body or fault carries over
  // into the next one.
  pending_send_ = PendingSend{};
  log("<-", send.body + (cancelled ? " <Esc>" : " <Ctrl-Z>"));
  Reply reply;
  // A cancelled send is answered with the plain success text. It uses up no reference number and
  // applies no fault.
  if (cancelled) {
    answer_after(config_.timing.command, final_text(reply), std::nullopt);
    return;
  }
  const std::optional<FaultRule>& fault = send.fault;
  SmsSubmit message;
  // The branch is empty on purpose: sms_ready has already set the error, and the chain only has to
  // skip the decoding.
  if (!sms_ready(reply)) {
  } else if (send.pdu) {
    auto octets = from_hex(send.body);
    // Set beforehand for the case where from_hex fails and the decoder, which would give its own
    // reason, is never called.
    std::string why = "not hexadecimal";
    std::optional<SmsSubmit> decoded;
    if (octets) decoded = decode_sms_submit(*octets, send.pdu_length, &why);
    if (!decoded) {
      log("**", "PDU refused: " + why);
      reply.cms(304);
    } else {
      message = *decoded;
    }
  } else {
    // In text mode the first octet, protocol identifier and coding come from the values kept by
    // +CSMP.
    message.first_octet = profile_.csmp[0];
    message.pid = profile_.csmp[2];
    message.dcs = profile_.csmp[3];
    message.destination = Address{send.number, send.number_type};
    std::optional<std::string> payload;
    size_t limit = 140;
    switch (alphabet_from_dcs(message.dcs)) {
      case Alphabet::Gsm7:
        payload = te_to_gsm(profile_.cscs, send.body);
        // Counted in 7-bit characters: 160 of them pack into 160 * 7 / 8 = 140 octets, the limit
        // used for the other two codings.
        limit = 160;
        break;
      case Alphabet::Data8:
        if (profile_.cscs == TeCharset::Hex || profile_.cscs == TeCharset::Ucs2)
          payload = from_hex(send.body);
        else
          payload = send.body;
        break;
      case Alphabet::Ucs2: payload = from_hex(send.body); break;
    }
    // The first test must come first, since an empty payload means that the body could not be
    // converted and has no size to compare.
    if (!payload || payload->size() > limit) {
      log("**", payload ? "text too long for one message" : "text not in the form its coding asks for");
      reply.cms(305);
    } else {
      message.data.payload = *payload;
    }
  }
  // A configured fault replaces only a success, so a real error in the message is reported as
  // itself. Kinds other than these three leave the result alone here and are passed on to
  // answer_after.
  if (reply.final == Final::Ok && fault) {
    if (fault->kind == FaultKind::Error) reply.error();
    if (fault->kind == FaultKind::CmsError) reply.cms(fault->code);
    if (fault->kind == FaultKind::CmeError) reply.cme(fault->code);
  }
  if (reply.final != Final::Ok) {
    // With a fault the error arrives after the time a send takes, as if the network had refused
    // it; an error without one comes back at ordinary command speed.
    answer_after(fault ? config_.timing.send : config_.timing.command, final_text(reply), fault);
    return;
  }
  int reference = next_reference_;
  // References run from 0 to 255, as they must fit in one octet, so 255 is followed by 0. Failed
  // sends have returned before this and use none.
  next_reference_ = (next_reference_ + 1) % 256;
  bool pdu = send.pdu;
  reply.line("+CMGS: " + std::to_string(reference));
  // The callback holds copies of the message, mode and reference because these locals are gone
  // once this method returns. Only a successful send gets here, so refused messages never reach
  // submit.
  answer_after(config_.timing.send, reply.info + final_text(reply), fault,
               [this, message, pdu, reference] { submit(message, pdu, reference); });
}

}  // namespace modemsim
