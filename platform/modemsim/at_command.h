// The command line of the modem: "AT" followed by basic commands (E0, Z, &W,
// S0=1) and extended commands (+CMGF=1, +CPMS?, +CSCS=?) separated by ';'.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace modemsim {

enum class AtForm { Action, Set, Read, Test };

struct AtArgument {
  bool present = false;
  bool quoted = false;
  std::string text;
};

struct AtCommand {
  std::string name;  // upper case: "+CMGF", "E", "&W", "S", "I"
  AtForm form = AtForm::Action;
  std::string value;  // basic commands: the digits after the letter (or the S register number)
  std::vector<AtArgument> arguments;

  const AtArgument* argument(size_t i) const { return i < arguments.size() ? &arguments[i] : nullptr; }
  // An argument read as a decimal number; nullopt when absent or not a number.
  std::optional<long> number(size_t i) const;
  // An argument's text when present (quoted or not).
  std::optional<std::string> text(size_t i) const;
};

struct ParsedLine {
  bool ok = false;
  std::vector<AtCommand> commands;
  std::string error;  // why the line was refused
};

// Parses a line without its final CR. `line` must start with "AT" (any case);
// the caller drops what comes before it.
ParsedLine parse_command_line(std::string_view line);

// True when the line (leading blanks and line feeds dropped) is a command line.
bool is_command_line(std::string_view line);

}  // namespace modemsim
