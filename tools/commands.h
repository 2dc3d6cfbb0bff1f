// The commands of the wendax tool, as RunWendax dispatches them, and the
// failure that ends one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "command_line.h"
#include "console.h"
#include "platform/platform.h"
#include "export/exchange_writer.h"
#include "tables/binary_table_file.h"

namespace wendax {

class BinaryTableFile;
class DataTable;
class ProfileHost;

// The tool's one failure: ends a command; RunWendax prints "wendax: " and
// what() and returns status.
class ToolFailure : public std::runtime_error {
 public:
  ToolFailure(int status, const std::string& message) : std::runtime_error(message), status(status) {}
  int status;
};

// A usage failure (kExitUsage) of command: "command: message" and where its
// help is.
ToolFailure UsageFailure(const std::string& command, const std::string& message);

// What every command gets: its parsed arguments, the console and the
// scramble key of the run (never printed).
struct CommandContext {
  const CommandLine& line;
  Console& console;
  std::string scrambleKey;
};

// The commands. Each answers the exit status, or raises ToolFailure.
int RunSampleCommand(CommandContext& context);
int RunExportCommand(CommandContext& context);
int RunImportCommand(CommandContext& context);
int RunShowCommand(CommandContext& context);
int RunRestoreCommand(CommandContext& context);

// The Windows-1250 form of a UTF-8 text from the command line, or
// ToolFailure with kExitUsage naming `what`.
std::string CommandLineText(const std::string& utf8, const std::string& what);

// The tool's answer when a saved table file cannot replace the old one: it
// asks no one and gives up (Discard). The old file stays as it was, the new
// one is removed (a run that survives a failure leaves no temporary file),
// and the command reports the failure.
SaveFailureAnswer AbortFailedSave(const std::string& fullPath);

// True when directory holds a settings or a contacts table file (cfg.dtb,
// cnt.dtb); what makes it a profile.
bool HoldsTableFiles(const std::string& directory);

// The failure of a command given a directory that holds no table file.
ToolFailure NoProfileFailure(const std::string& directory);

// One line for an export that wrote nothing: why target was refused or
// could not be written, or, when failure names no problem, the plug-in's
// failure text runText (Windows-1250).
std::string ExportFailureText(const std::string& target, const std::string& source, const ExportFailure& failure,
                              const char* runText);

// Loads table (TABLE_SETTINGS or TABLE_CONTACTS) of the host's profile
// (directory as the user named it, for the messages), or
// ToolFailure naming the file: missing (or no table at all: no profile),
// unreadable, or not a table file. The profile's other table is not looked at.
void LoadProfileTable(ProfileHost& host, int32_t table, const std::string& directory);

// Reads the table file at path into table through file, scrambled columns
// with key (which must outlive table); answers the file's result code
// (TABLE_FILE_OK, TABLE_FILE_BAD_FORMAT for a file that is not a table file,
// another code when it cannot be read).
int32_t LoadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file);

// Reads the table file at path into table through file, scrambled columns
// with key (which must outlive table), or ToolFailure naming the file:
// missing, unreadable, or not a table file.
void ReadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file);

// When the table file at path lost rows as it was read into table
// (DataTable::FileDamaged), one line that says so and how many rows were
// read; else the empty text.
std::string DamageReport(const std::string& path, const DataTable& table);

// The names of the columns of table whose type has COLF_SCRAMBLED, ", "
// separated (by id when nameless); empty when there are none.
std::string ScrambledColumnNames(const DataTable& table);

// Says on the console, in one sentence, that `file` has scrambled columns
// (names), that no key was given, and what the command does with them
// instead (`consequence`: "so their values are shown as (scrambled)"), when
// that is so.
void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names,
                    const std::string& consequence);

// When a step after a change failed (later), one warning line that says
// the change (`done`, "saved P/cnt.dtb") was made, what failed and what it
// means; nothing otherwise. The command still ends with status 0.
void WarnLaterFailure(Console& console, const std::string& done, const platform::LaterFailure& later);

}  // namespace wendax
