// The command line of the wendax tool, read with CLI11: the options of every
// command (before or after the command's name), the command named and its
// own options and operands (each command declares them), "--name value" and
// "--name=value", "--" before operands that begin with "-", help for the
// tool and for each command, the version, and the bash completion script
// made from the same list.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "commands/command_context.h"
#include "tool_result.h"

namespace wendax {

// The parsed arguments of one run.
struct CommandLine {
  // The command's name ("sample", "export", ...); empty when the run only
  // printed help, the version or the completion script.
  std::string command;
  // Options of every command.
  CommonOptions common;
  // The command named, its options filled; null when command is empty.
  std::unique_ptr<ToolCommand> chosen;
};

// Parses args (the arguments after the program name, UTF-8) into line. Help
// (--help, -h, `help [COMMAND]`, --help-all), the version (--version, -V,
// `version`) and the completion script (`completion bash`) are written to out
// at once and leave line.command empty. Fails for bad arguments, the text a
// one-line message that names the option or argument at fault and ends with
// UsageHint.
Result ParseCommandLine(const std::vector<std::string>& args, CommandLine& line, std::ostream& out);

// Where to read about a command's arguments: " (see wendax COMMAND --help)",
// or " (see wendax --help)" for an empty command.
std::string UsageHint(const std::string& command);

}  // namespace wendax
