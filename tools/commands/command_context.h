// What every command of the wendax tool runs with, and what each command is:
// its name, its help line, its operands and options (bound to an options
// struct of its own) and its run.
#pragma once

#include <string>

#include "terminal/console.h"

namespace CLI {
class App;
class Option;
}

namespace wendax {

// The options of every command (before or after the command's name). A
// `has...` field tells whether an option was given at all.
struct CommonOptions {
  bool verbose = false;
  bool quiet = false;
  // The scramble key's source, one at most: --scramble-key (its value),
  // --scramble-key-file (the file), --ask-scramble-key; else the
  // environment's WENDAX_SCRAMBLE_KEY.
  bool hasScrambleKey = false;
  std::string scrambleKey;  // never printed
  std::string scrambleKeyFile;
  bool askScrambleKey = false;
};

// What every command gets: the options of every command, the console and the
// scramble key of the run (never printed).
struct CommandContext {
  const CommonOptions& common;
  Console& console;
  std::string scrambleKey;
};

// A command of the tool. Each command declares its operands and options on
// its CLI11 command, bound to its own options, and runs with them.
class ToolCommand {
 public:
  virtual ~ToolCommand() = default;
  virtual const char* Name() const = 0;
  // The command's line in the tool's help.
  virtual std::string Summary() const = 0;
  // How bash completes the command's operand: "directory", "file",
  // "file:EXTENSION-PATTERN", "words:WORD WORD", "backups" or "".
  virtual std::string OperandCompletion() const = 0;
  // Declares the operands and options on command, with their help.
  virtual void Declare(CLI::App& command) = 0;
  // After a parse: notes which options were given at all.
  virtual void NoteGiven() {}
  // Answers the exit status, or raises ToolFailure.
  virtual int Run(CommandContext& context) = 0;
};

}  // namespace wendax
