// The general commands: the command table, V.25ter basics, identification,
// SIM, network, functionality and the modem maker's indication commands.
#include <ctime>

#include "modem.h"

namespace modemsim {

// Looks up command names in a fixed table and carries out the general ones. A handler checks the
// form of the command, adds information lines to the Reply and otherwise leaves it as it is, which
// counts as success; refusals go through reply.error() or reply.cme(). Most settings live in
// profile_, which Z, &F and &W restore, reset or save as a whole, while the indication mask, the
// service centre and the S registers are kept outside it. The state of the SIM in sim_ decides
// what several identity and network commands may answer. Time taken by storage or a restart is
// only recorded in the Reply and is not waited for here.
const std::map<std::string, Modem::Handler>& Modem::command_table() {
  // Built on the first call and then shared by all Modem objects, which works because it holds
  // member pointers and no instance data. Several names may point to one handler, so a handler
  // that must tell them apart has to look at command.name, as cmd_creg does.
  static const std::map<std::string, Handler> table = {
      {"E", &Modem::cmd_echo},          {"V", &Modem::cmd_verbose},       {"Q", &Modem::cmd_quiet},
      {"Z", &Modem::cmd_reset_profile}, {"&F", &Modem::cmd_factory},      {"&W", &Modem::cmd_save_profile},
      {"I", &Modem::cmd_information},   {"S", &Modem::cmd_register},      {"D", &Modem::cmd_dial},
      {"A", &Modem::cmd_answer},        {"H", &Modem::cmd_accept},        {"&C", &Modem::cmd_accept},
      {"&D", &Modem::cmd_accept},       {"&K", &Modem::cmd_accept},       {"&S", &Modem::cmd_accept},
      {"X", &Modem::cmd_accept},        {"L", &Modem::cmd_accept},        {"M", &Modem::cmd_accept},
      {"+CMEE", &Modem::cmd_cmee},      {"+CGMI", &Modem::cmd_manufacturer}, {"+GMI", &Modem::cmd_manufacturer},
      {"+CGMM", &Modem::cmd_model},     {"+GMM", &Modem::cmd_model},      {"+CGMR", &Modem::cmd_revision},
      {"+GMR", &Modem::cmd_revision},   {"+CGSN", &Modem::cmd_serial},    {"+GSN", &Modem::cmd_serial},
      {"+CIMI", &Modem::cmd_imsi},      {"+CPIN", &Modem::cmd_cpin},      {"+CSQ", &Modem::cmd_csq},
      {"+CREG", &Modem::cmd_creg},      {"+CGREG", &Modem::cmd_creg},     {"+COPS", &Modem::cmd_cops},
      {"+CFUN", &Modem::cmd_cfun},      {"+CPAS", &Modem::cmd_cpas},      {"+CCLK", &Modem::cmd_cclk},
      {"+CSCS", &Modem::cmd_cscs},      {"+CSCA", &Modem::cmd_csca},      {"+CNUM", &Modem::cmd_cnum},
      {"+WIND", &Modem::cmd_wind},      {"+WUSS", &Modem::cmd_wuss},      {"+IPR", &Modem::cmd_ipr},
      {"+IFC", &Modem::cmd_ifc},        {"+ICF", &Modem::cmd_accept},     {"+CSMS", &Modem::cmd_csms},
      {"+CPMS", &Modem::cmd_cpms},      {"+CMGF", &Modem::cmd_cmgf},      {"+CSDH", &Modem::cmd_csdh},
      {"+CNMI", &Modem::cmd_cnmi},      {"+CNMA", &Modem::cmd_cnma},      {"+CSMP", &Modem::cmd_csmp},
      {"+CMGL", &Modem::cmd_cmgl},      {"+CMGR", &Modem::cmd_cmgr},      {"+CMGD", &Modem::cmd_cmgd},
      {"+CMGS", &Modem::cmd_cmgs},      {"+CMMS", &Modem::cmd_cmms},
  };
  return table;
}

namespace {
// A basic command's value: empty means 0.
std::optional<int> basic_value(const AtCommand& command) {
  if (command.value.empty()) return 0;
  // Three digits at most keep the result under 1000, so std::stoi cannot overflow. The value must
  // start with a digit, since std::stoi throws on other text.
  if (command.value.size() > 3) return std::nullopt;
  return std::stoi(command.value);
}

// A set command with one number in [low, high] and nothing else.
std::optional<int> single_number(const AtCommand& command, long low, long high) {
  // Read, Test and bare forms give nullopt here, so callers answer those forms first and treat
  // what is left as an error.
  if (command.form != AtForm::Set || command.arguments.size() != 1) return std::nullopt;
  auto n = command.number(0);
  // The range is checked on the wider number before the cast, so a huge value is refused and not
  // cut down to one that seems to fit.
  if (!n || *n < low || *n > high) return std::nullopt;
  return static_cast<int>(*n);
}
}  // namespace

void Modem::cmd_echo(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  // The parsed value alone is not enough: a Read or Test form can also have an empty value, which
  // would count as 0 and switch the echo off.
  if (!v || *v > 1 || command.form != AtForm::Action) return reply.error();
  profile_.echo = *v == 1;
}

void Modem::cmd_verbose(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  if (!v || *v > 1 || command.form != AtForm::Action) return reply.error();
  profile_.verbose = *v == 1;
}

void Modem::cmd_quiet(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  if (!v || *v > 1 || command.form != AtForm::Action) return reply.error();
  profile_.quiet = *v == 1;
}

// Replaces the whole profile with the one last stored by &W. The mask set by +WIND, the service
// centre and the S registers are not part of the profile and stay as they are.
void Modem::cmd_reset_profile(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  if (!v || *v > 0) return reply.error();
  profile_ = saved_profile_;
}

// Puts the built-in defaults in force but leaves saved_profile_ alone, so a later Z still brings
// back the stored settings.
void Modem::cmd_factory(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  if (!v || *v > 0) return reply.error();
  profile_ = Profile{};
}

void Modem::cmd_save_profile(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  if (!v || *v > 0) return reply.error();
  saved_profile_ = profile_;
  // The added delay stands for the time a write to storage takes; the copy itself is already done.
  reply.delay += config_.timing.storage;
}

void Modem::cmd_information(const AtCommand& command, Reply& reply) {
  auto v = basic_value(command);
  if (!v) return reply.error();
  const ModemIdentity& id = config_.identity;
  switch (*v) {
    case 0: reply.line(id.manufacturer + " " + id.model); break;
    case 3: reply.line(id.revision); break;
    default: reply.line(id.manufacturer + " " + id.model + " " + id.revision); break;
  }
}

// Takes the command in any form and with any value, changes nothing and lets the untouched Reply
// report success. A terminal's set-up string can thus contain these commands without failing.
void Modem::cmd_accept(const AtCommand&, Reply&) {}

void Modem::cmd_register(const AtCommand& command, Reply& reply) {
  // Takes up to three digits, so the number is at most 999 before the limit of 255 is applied. The
  // value must not be empty, as std::stoi would throw.
  int reg = std::stoi(command.value.substr(0, 3));
  if (reg > 255) return reply.error();
  if (command.form == AtForm::Read) {
    // The register number and the values stored below are held to 0 to 255, so three digits and
    // the terminating null fit. A register holding 7 reads as 007.
    char text[8];
    snprintf(text, sizeof text, "%03d", s_registers_[reg]);
    reply.line(text);
    return;
  }
  // Forms other than Read need a number as their first argument and end in an error without one.
  auto n = command.number(0);
  if (!n || *n < 0 || *n > 255) return reply.error();
  s_registers_[reg] = static_cast<int>(*n);
}

void Modem::cmd_dial(const AtCommand&, Reply& reply) {
  // This modem carries messages only.
  reply.final = Final::Text;
  // Final::Text makes this text the result of the command in place of the usual OK or ERROR.
  reply.text = "NO CARRIER";
}

void Modem::cmd_answer(const AtCommand&, Reply& reply) {
  reply.final = Final::Text;
  reply.text = "NO CARRIER";
}

void Modem::cmd_cmee(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Read) return reply.line("+CMEE: " + std::to_string(profile_.cmee));
  if (command.form == AtForm::Test) return reply.line("+CMEE: (0-2)");
  // The bare command counts as setting 0. It needs its own branch because single_number accepts
  // the Set form only.
  if (command.form == AtForm::Action) {
    profile_.cmee = 0;
    return;
  }
  auto n = single_number(command, 0, 2);
  if (!n) return reply.error();
  profile_.cmee = *n;
}

void Modem::cmd_manufacturer(const AtCommand& command, Reply& reply) {
  // A Test form succeeds without a line, which tells the terminal that the command exists. The
  // model, revision, serial and IMSI handlers follow the same pattern.
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Action) return reply.error();
  reply.line(config_.identity.manufacturer);
}

void Modem::cmd_model(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Action) return reply.error();
  reply.line(config_.identity.model);
}

void Modem::cmd_revision(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Action) return reply.error();
  reply.line(config_.identity.revision);
}

void Modem::cmd_serial(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Action) return reply.error();
  reply.line(config_.identity.imei);
}

void Modem::cmd_imsi(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Action) return reply.error();
  // Error 10 means that no SIM is inserted and 14 that it is busy, here one that is inserted but
  // not yet ready. The identity is given out only once neither state holds.
  if (sim_ == SimState::Absent) return reply.cme(10);
  if (sim_ == SimState::Inserted) return reply.cme(14);
  reply.line(config_.identity.imsi);
}

void Modem::cmd_cpin(const AtCommand& command, Reply& reply) {
  // Comes before the SIM checks, so the Test form succeeds even with no SIM in place.
  if (command.form == AtForm::Test) return;
  if (sim_ == SimState::Absent) return reply.cme(10);
  if (sim_ == SimState::Inserted) return reply.cme(14);
  if (command.form == AtForm::Read) return reply.line("+CPIN: READY");
  if (command.form == AtForm::Set) return reply.cme(3);  // no PIN is asked for
  reply.error();
}

void Modem::cmd_csq(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CSQ: (0-31,99),(0-7,99)");
  if (command.form != AtForm::Action) return reply.error();
  // Both figures are reported as they are held, without a check against the ranges above; 99 is
  // the standard's value for not known.
  reply.line("+CSQ: " + std::to_string(rssi_) + "," + std::to_string(ber_));
}

// Serves +CREG and +CGREG alike. The answer repeats the name that was used, but both share
// profile_.creg, so setting one changes what the other reads back.
void Modem::cmd_creg(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line(command.name + ": (0-2)");
  if (command.form == AtForm::Read) {
    int stat = sim_ == SimState::Ready ? 1 : 0;
    // The cell is added only in mode 2 and while registered. With a ready SIM, mode 0 reads as 0,1
    // and mode 2 as 2,1 followed by the cell; without one, mode 2 reads as 2,0.
    std::string cell = profile_.creg == 2 && stat == 1 ? std::string(",") + kServingCell : "";
    return reply.line(command.name + ": " + std::to_string(profile_.creg) + "," + std::to_string(stat) + cell);
  }
  auto n = single_number(command, 0, 2);
  if (!n) return reply.error();
  profile_.creg = *n;
}

void Modem::cmd_cops(const AtCommand& command, Reply& reply) {
  const std::string& name = config_.identity.operator_name;
  if (command.form == AtForm::Test)
    return reply.line("+COPS: (2,\"" + name + "\",\"ZEPT\",\"00101\"),,(0-4),(0-2)");
  if (command.form == AtForm::Read) {
    // Without a ready SIM there is no operator to name, so the answer stops after the mode.
    if (sim_ != SimState::Ready) return reply.line("+COPS: 0");
    return reply.line("+COPS: 0,0,\"" + name + "\"");
  }
  if (command.form == AtForm::Set) {
    // Only the mode is checked and nothing is stored: the other arguments are ignored, and a later
    // Read still reports mode 0.
    auto mode = command.number(0);
    if (!mode || *mode < 0 || *mode > 4) return reply.error();
    reply.delay += config_.timing.storage;
    return;
  }
  reply.error();
}

void Modem::cmd_cfun(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CFUN: (0,1)");
  // A constant answer, since no other level is ever kept: setting 0 restarts the modem just as 1
  // does.
  if (command.form == AtForm::Read) return reply.line("+CFUN: 1");
  if (command.form != AtForm::Set) return reply.error();
  auto fun = command.number(0);
  if (!fun || (*fun != 0 && *fun != 1)) return reply.error();
  // Both levels restart the modem here: the answer first, then the start-up
  // with its SIM indications.
  reply.delay += config_.timing.reset_answer;
  // Only a request carried in the Reply. This handler resets no state itself, so the answer can
  // still be formed with the profile in force.
  reply.restart = true;
}

void Modem::cmd_cpas(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+CPAS: (0-5)");
  if (command.form != AtForm::Action) return reply.error();
  // 0 is the standard's value for ready. It is given whatever the state of the SIM.
  reply.line("+CPAS: 0");
}

void Modem::cmd_cclk(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form == AtForm::Read) return reply.line("+CCLK: \"" + Timestamp::now().text() + "\"");
  if (command.form == AtForm::Set) {
    auto text = command.text(0);
    // The time is parsed only to refuse a malformed one; the result is dropped, and a later Read
    // gives the current time again.
    if (!text || !Timestamp::parse(*text)) return reply.cme(3);
    return;  // the clock follows the host's
  }
  reply.error();
}

void Modem::cmd_cscs(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test)
    return reply.line("+CSCS: (\"GSM\",\"PCCP437\",\"HEX\",\"UCS2\",\"IRA\",\"8859-1\")");
  if (command.form == AtForm::Read) return reply.line(std::string("+CSCS: \"") + te_charset_name(profile_.cscs) + "\"");
  if (command.form != AtForm::Set || command.arguments.size() != 1) return reply.error();
  auto name = command.text(0);
  // A missing name and an unknown one both end up as nullopt, so one check covers them.
  auto set = name ? te_charset_from_name(*name) : std::nullopt;
  if (!set) return reply.cme(4);
  // Takes effect from the next text converted: te_text and from_te_address read this field on
  // every call, so stored values need no conversion when it changes.
  profile_.cscs = *set;
}

void Modem::cmd_csca(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form == AtForm::Read) {
    // The type is not stored but worked out from the number: 145, international, with a leading
    // plus, and 129, unknown, otherwise or when no centre is set.
    int type = !service_centre_.empty() && service_centre_[0] == '+' ? 145 : 129;
    return reply.line("+CSCA: \"" + te_text(service_centre_) + "\"," + std::to_string(type));
  }
  if (command.form != AtForm::Set) return reply.error();
  auto number = command.text(0);
  if (!number || number->empty()) return reply.cms(304);
  // Stored decoded, not in the terminal's character set, so that it still reads back correctly
  // after +CSCS changes.
  std::string value = from_te_address(*number);
  auto type = command.number(1);
  // The plus carries the international type from here on, because the type itself is dropped. For
  // example, 4412 with type 145 is stored as +4412 and reads back with 145.
  if (type && *type == 145 && value[0] != '+') value = "+" + value;
  service_centre_ = value;
  reply.delay += config_.timing.storage;
}

void Modem::cmd_cnum(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return;
  if (command.form != AtForm::Action) return reply.error();
  // With a ready SIM the command succeeds without a line, which the terminal reads as an empty
  // list.
  if (sim_ != SimState::Ready) return reply.cme(sim_ == SimState::Absent ? 10 : 14);
  // The SIM holds no own-number entry.
}

void Modem::cmd_wind(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+WIND: (0-4095)");
  if (command.form == AtForm::Read) return reply.line("+WIND: " + std::to_string(wind_mask_));
  auto n = single_number(command, 0, 4095);
  if (!n) return reply.error();
  // The limit of 4095 allows twelve mask bits. The mask is not in profile_, so Z and &F do not
  // touch it.
  wind_mask_ = *n;  // kept over restarts, like the maker's stored setting
}

void Modem::cmd_wuss(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+WUSS: (0-1)");
  if (command.form == AtForm::Read) return reply.line("+WUSS: " + std::to_string(profile_.wuss));
  auto n = single_number(command, 0, 1);
  if (!n) return reply.error();
  // Unlike the +WIND mask, this is part of the profile, so &W saves it and Z or &F can change it
  // back.
  profile_.wuss = *n;
}

void Modem::cmd_ipr(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+IPR: (0,2400,4800,9600,19200,38400,57600,115200)");
  if (command.form == AtForm::Read) return reply.line("+IPR: 115200");
  // The number is required but not kept, so the Read form goes on reporting the same speed.
  if (command.form != AtForm::Set || !command.number(0)) return reply.error();
}

void Modem::cmd_ifc(const AtCommand& command, Reply& reply) {
  if (command.form == AtForm::Test) return reply.line("+IFC: (0,2),(0,2)");
  if (command.form == AtForm::Read) return reply.line("+IFC: 2,2");
  // A Set form is accepted with any arguments and not stored, so Read keeps giving 2,2.
  if (command.form != AtForm::Set) return reply.error();
}

}  // namespace modemsim
