// The commands of the wendax tool, as RunWendax dispatches them, and the
// failure that ends one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "tables/binary_table_file.h"

namespace wendax {

class DataTable;
class HostStandIn;

// The tool's one failure: ends a command; RunWendax prints "wendax: " and
// what() and returns status.
class ToolFailure : public std::runtime_error {
 public:
  ToolFailure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// What every command gets: its parsed arguments, the console and the
// scramble key of the run (never printed).
struct CommandContext {
  const CommandLine& line;
  Console& console;
  std::string scrambleKey;
};

// The options each command accepts, and the commands. Each answers the exit
// status, or raises ToolFailure.
extern const std::vector<OptionRule> kSampleOptions;
extern const std::vector<OptionRule> kExportOptions;
extern const std::vector<OptionRule> kImportOptions;
extern const std::vector<OptionRule> kShowOptions;

int RunSampleCommand(CommandContext& context);
int RunExportCommand(CommandContext& context);
int RunImportCommand(CommandContext& context);
int RunShowCommand(CommandContext& context);

// Raises ToolFailure with kExitUsage unless the command got exactly count
// operands; `what` names them for the message ("one profile directory").
void RequireOperands(const CommandLine& line, size_t count, const std::string& command,
                     const std::string& what);

// The value of a required option, or ToolFailure with kExitUsage.
std::string RequiredOption(const CommandLine& line, const std::string& option,
                           const std::string& command);

// The Windows-1250 form of a UTF-8 text from the command line, or
// ToolFailure with kExitUsage naming `what`.
std::string CommandLineText(const std::string& utf8, const std::string& what);

// A Windows-1250 text for the terminal, with control characters, quotes and
// backslashes written as escapes ("\r", "\n", "\t", "\xNN", "\"", "\\"),
// in double quotes.
std::string QuotedText(const std::string& cp1250);

// The tool's answer when a saved table file cannot replace the old one: it
// asks no one and gives up (Abort). The old file stays as it was, the new one
// is kept beside it, and the command reports the failure.
SaveFailureAnswer AbortFailedSave(const std::string& fullPath);

// Loads table (TABLE_SETTINGS or TABLE_CONTACTS) of the host's profile, or
// ToolFailure naming the file: missing, unreadable, or not a table file.
void LoadProfileTable(HostStandIn& host, int32_t table);

// The names of the columns of table whose type has COLF_SCRAMBLED, ", "
// separated (by id when nameless); empty when there are none.
std::string ScrambledColumnNames(const DataTable& table);

// Says on the console that `file` has scrambled columns (names) and that no
// key was given, when that is so.
void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names);

}  // namespace wendax
