// The command line of the wendax tool: options and operands of one command.
//
// Options are looked up in the list the command allows; "--name value" and
// "--name=value" both work, "--" ends the options. Nothing here throws.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace wendax {

// One option a command accepts, e.g. {"--profile", true} or {"--yes", false}.
struct OptionRule {
  const char* name;
  bool takesValue;
};

// The parsed arguments of one command.
struct CommandLine {
  std::vector<std::string> operands;           // in order
  std::map<std::string, std::string> values;   // given options -> value ("" for a flag)

  bool Has(const std::string& option) const { return values.count(option) != 0; }
  // The option's value, or fallback when it was not given.
  std::string Value(const std::string& option, const std::string& fallback = "") const;
};

// Parses args[first..] against rules into out. False with a one-line reason
// in error (and out unspecified) for an unknown option, an option without
// its value, a value given to a flag, or an option given twice.
bool ParseCommandLine(const std::vector<std::string>& args, size_t first,
                      const std::vector<OptionRule>& rules, CommandLine& out, std::string& error);

// Parses a comma-separated list of row ids ("1073741829,7"). An id below the
// row id flag (0x40000000) is taken as a plain row id and given the flag, so
// both the form the document writes and the one `show` lists are accepted.
// False with a reason in error for an empty list, an empty item, or an item
// that is not a number from 1 to 0x7FFFFFFF.
bool ParseRowIdList(const std::string& text, std::vector<int32_t>& ids, std::string& error);

}  // namespace wendax
