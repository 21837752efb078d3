/*
 * Turns a modem command line beginning with AT into a list of commands, each with a name, a form
 * and a value or arguments. parse_command_line walks the line from left to right and passes the
 * argument text of an extended set command to split_arguments. The first error drops every command
 * read so far, so a line is taken whole or not at all. Callers then read single arguments by index
 * through number and text. Names and unquoted arguments of extended commands are put in upper
 * case, while quoted text keeps its case.
 */
#include "at_command.h"

#include <cctype>
#include <charconv>

namespace modemsim {

namespace {

// The cast matters: toupper is undefined for a negative char other than EOF.
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

// Blank, '=', '?', ';' and the quote are not in the set, so each of them ends a name.
bool is_extended_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '!' || c == '%' || c == '-' || c == '.' ||
         c == '/' || c == ':' || c == '_';
}

// Splits the argument text of a set command at commas outside quotes.
bool split_arguments(std::string_view text, std::vector<AtArgument>* out, std::string* error) {
  AtArgument current;
  bool in_quotes = false;
  bool after_quote = false;
  // Runs one step past the end, so that the end closes the last argument as a comma would: 1,,2
  // gives three arguments, the middle one not present.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || (!in_quotes && text[i] == ',')) {
      if (in_quotes) {
        *error = "unterminated string";
        return false;
      }
      // Leading blanks were never stored and trailing ones go here, so an unquoted " a b " becomes
      // "A B". Blanks alone count as not present, whereas an empty quoted string stays present.
      if (!current.quoted) {
        size_t start = current.text.find_first_not_of(' ');
        size_t end = current.text.find_last_not_of(' ');
        current.text = start == std::string::npos ? "" : current.text.substr(start, end - start + 1);
        current.present = !current.text.empty();
      }
      out->push_back(current);
      current = AtArgument{};
      after_quote = false;
      continue;
    }
    char c = text[i];
    if (c == '"') {
      // A string must be the whole argument: both ab"c" and "a""b" are refused, so a quote cannot
      // be escaped by doubling it.
      if (!in_quotes && (current.quoted || !current.text.empty())) {
        *error = "stray quote";
        return false;
      }
      if (in_quotes) {
        after_quote = true;
      } else {
        current.quoted = true;
        current.present = true;
      }
      in_quotes = !in_quotes;
      continue;
    }
    if (after_quote && c != ' ') {
      *error = "text after a string";
      return false;
    }
    if (!in_quotes && c == ' ') {
      if (!current.text.empty()) current.text.push_back(c);
      continue;
    }
    current.text.push_back(in_quotes ? c : upper(c));
  }
  // "AT+X=" with nothing after it is one empty argument; keep it.
  return true;
}

}  // namespace

// Gives a value only for an unquoted argument that is a decimal number from end to end. 12A stops
// short of the end, +5 has a sign from_chars does not take, and a number too large for long sets
// ec; all three give nullopt.
std::optional<long> AtCommand::number(size_t i) const {
  const AtArgument* a = argument(i);
  if (!a || !a->present || a->quoted || a->text.empty()) return std::nullopt;
  long value = 0;
  const char* begin = a->text.data();
  const char* end = begin + a->text.size();
  auto result = std::from_chars(begin, end, value);
  if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
  return value;
}

// An empty quoted string gives an empty text, not nullopt.
std::optional<std::string> AtCommand::text(size_t i) const {
  const AtArgument* a = argument(i);
  if (!a || !a->present) return std::nullopt;
  return a->text;
}

// Tests the prefix only, so a line accepted here may still be refused by parse_command_line, as
// AT? is.
bool is_command_line(std::string_view line) {
  size_t start = line.find_first_not_of(" \n\t");
  if (start == std::string_view::npos || line.size() - start < 2) return false;
  return upper(line[start]) == 'A' && upper(line[start + 1]) == 'T';
}

ParsedLine parse_command_line(std::string_view line) {
  ParsedLine parsed;
  auto refuse = [&parsed](std::string why) {
    parsed.ok = false;
    parsed.commands.clear();
    parsed.error = std::move(why);
    return parsed;
  };
  size_t start = line.find_first_not_of(" \n\t");
  if (start == std::string_view::npos || line.size() - start < 2 || upper(line[start]) != 'A' ||
      upper(line[start + 1]) != 'T')
    return refuse("no AT prefix");
  std::string_view rest = line.substr(start + 2);
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < rest.size() && rest[i] == ' ') ++i;
  };
  while (true) {
    skip_blanks();
    if (i >= rest.size()) break;
    char c = rest[i];
    // Separators may repeat or stand alone, so AT and AT;; both succeed with no commands.
    if (c == ';') {
      ++i;
      continue;
    }
    AtCommand command;
    if (c == '+' || c == '^' || c == '$' || c == '*' || c == '#') {
      size_t name_start = i++;
      while (i < rest.size() && is_extended_name_char(rest[i])) ++i;
      // The prefix character is part of the name but needs at least one more after it.
      if (i == name_start + 1) return refuse("empty extended command name");
      for (size_t k = name_start; k < i; ++k) command.name.push_back(upper(rest[k]));
      skip_blanks();
      // The rest of this command runs to a ';' outside quotes.
      size_t end = i;
      // A semicolon inside quotes belongs to the argument: +X="a;b";+Y is two commands.
      bool in_quotes = false;
      while (end < rest.size() && (in_quotes || rest[end] != ';')) {
        if (rest[end] == '"') in_quotes = !in_quotes;
        ++end;
      }
      if (in_quotes) return refuse("unterminated string");
      std::string_view tail = rest.substr(i, end - i);
      while (!tail.empty() && tail.back() == ' ') tail.remove_suffix(1);
      // The test form has to be tried before the set form, or =? would become a set command with
      // the argument ?. Blanks between the two characters are allowed.
      if (tail.empty()) {
        command.form = AtForm::Action;
      } else if (tail == "?") {
        command.form = AtForm::Read;
      } else if (tail.size() >= 2 && tail[0] == '=' && tail.substr(1).find_first_not_of(' ') != std::string_view::npos &&
                 tail.substr(tail.find_first_not_of(' ', 1)) == "?") {
        command.form = AtForm::Test;
      } else if (tail[0] == '=') {
        command.form = AtForm::Set;
        std::string error;
        if (!split_arguments(tail.substr(1), &command.arguments, &error)) return refuse(error);
      } else {
        return refuse("unexpected text after " + command.name);
      }
      // Leaves i on the semicolon or at the end; the top of the loop handles either.
      i = end;
      parsed.commands.push_back(std::move(command));
      continue;
    }
    // A basic command is one letter, with & before it or not, and needs no separator: ATE0V1 gives
    // E with value 0 and V with value 1.
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
      size_t name_start = i;
      if (c == '&') ++i;
      if (i >= rest.size() || !std::isalpha(static_cast<unsigned char>(rest[i])))
        return refuse("bad basic command");
      ++i;
      for (size_t k = name_start; k < i; ++k) command.name.push_back(upper(rest[k]));
      if (command.name == "D") {  // dialling takes the rest of the line
        // Semicolons are taken too, so ATD123; has the value 123; and nothing can follow it.
        command.value = std::string(rest.substr(i));
        i = rest.size();
        parsed.commands.push_back(std::move(command));
        continue;
      }
      size_t digits = i;
      while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
      command.value = std::string(rest.substr(digits, i - digits));
      // The value holds the register and the argument its new content: S0=2 gives value 0 and
      // argument 2. With S0= the argument is there but not present, so number returns nullopt.
      if (command.name == "S") {
        if (command.value.empty()) return refuse("S without a register number");
        if (i < rest.size() && rest[i] == '?') {
          command.form = AtForm::Read;
          ++i;
        } else if (i < rest.size() && rest[i] == '=') {
          command.form = AtForm::Set;
          ++i;
          size_t value_start = i;
          while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
          AtArgument a;
          a.present = i > value_start;
          a.text = std::string(rest.substr(value_start, i - value_start));
          command.arguments.push_back(a);
        } else {
          return refuse("S register without ? or =");
        }
      } else if (i < rest.size() && rest[i] == '?') {
        command.form = AtForm::Read;
        ++i;
      }
      parsed.commands.push_back(std::move(command));
      continue;
    }
    return refuse(std::string("unexpected character '") + c + "'");
  }
  // Set only once the whole line has been read.
  parsed.ok = true;
  return parsed;
}

}  // namespace modemsim
