/*
 * Runs a command line from its arguments to an exit status. RunWendax wraps Dispatch, which parses
 * the arguments, settles the scramble key and hands a context to the matching entry of a table.
 * The helpers for the commands give up by throwing ToolFailure, whose text and status RunWendax
 * turns into a console line and the result, so they need no error returns of their own. Tables are
 * loaded either through a ProfileHost or straight from a path, and the warnings leave the status
 * alone.
 */
#include "wendax_cli.h"

#include <exception>
#include <new>
#include <string>

#include "cell_format.h"
#include "command_line.h"
#include "commands.h"
#include "exchange/table_kinds.h"
#include "text/cp1250.h"
#include "host/profile_host.h"
#include "platform/platform.h"
#include "plugin/scramble_key.h"
#include "profile_files.h"
#include "tables/binary_table_file.h"
#include "tables/column_descriptor.h"
#include "tables/data_table.h"
#include "tables/table_file.h"

namespace wendax {

namespace {

// The scramble key of the run: --scramble-key, else the environment's.
std::string ScrambleKey(const CommandLine& line) {
  // The flag decides, not the text: an empty key with the flag set still wins over the
  // environment.
  return line.hasScrambleKey ? line.scrambleKey : ScrambleKeyFromEnvironment();
}

struct CommandEntry {
  const char* name;
  int (*run)(CommandContext&);
};

// A command name the parser accepts needs an entry here, since Dispatch runs nothing for a name it
// does not find and returns success.
const CommandEntry kCommands[] = {
    {"sample", RunSampleCommand}, {"export", RunExportCommand}, {"import", RunImportCommand},
    {"show", RunShowCommand},     {"restore", RunRestoreCommand},
};

int Dispatch(const std::vector<std::string>& args, Console& console) {
  CommandLine line;
  std::string error;
  if (!ParseCommandLine(args, line, console.Out(), error)) throw ToolFailure{kExitUsage, error};
  for (const CommandEntry& command : kCommands) {
    if (line.command != command.name) continue;
    // The key is settled only once a command matched, so a key of the wrong length in the
    // environment does not stop the help or the version.
    const std::string key = ScrambleKey(line);
    if (CheckScrambleKey(key) == ScrambleKeyState::WrongLength) {
      // The key itself is never shown, only its length.
      throw ToolFailure{kExitUsage, "the scramble key (" +
                                        std::string(line.hasScrambleKey ? "--scramble-key" : "WENDAX_SCRAMBLE_KEY") +
                                        ") must be exactly " + std::to_string(kScrambleKeySize) +
                                        " bytes, not " + std::to_string(key.size())};
    }
    console.SetVerbose(line.verbose);
    console.SetQuiet(line.quiet);
    CommandContext context{line, console, key};
    return command.run(context);
  }
  return kExitSuccess;  // help, the version or the completion script
}

}  // namespace

// ---- Helpers shared by the commands ---------------------------------------------

ToolFailure UsageFailure(const std::string& command, const std::string& message) {
  return ToolFailure{kExitUsage, command + ": " + message + UsageHint(command)};
}

// Refuses text that does not fit instead of altering it; what names the argument in the message,
// which quotes the UTF-8 as it was given.
std::string CommandLineText(const std::string& utf8, const std::string& what) {
  std::string text;
  if (!Utf8ToCp1250(utf8, text)) {
    throw ToolFailure{kExitUsage, what + " \"" + utf8 + "\" has characters that Windows-1250 cannot hold"};
  }
  return text;
}

SaveFailureAnswer AbortFailedSave(const std::string&) { return SaveFailureAnswer::Discard; }

namespace {

// ": reason" when the system named one.
std::string Because(const std::error_code& reason) { return reason ? ": " + reason.message() : std::string(); }

}  // namespace

// One file is enough, and only its existence counts, so a profile lacking some tables still
// passes.
bool HoldsTableFiles(const std::string& directory) {
  for (const TableKind& kind : TableKinds().Kinds()) {
    if (platform::PathExists(JoinPath(directory, kind.fileName))) return true;
  }
  return false;
}

ToolFailure NoProfileFailure(const std::string& directory) {
  std::string files;
  // With the files cfg.dtb and cnt.dtb this gives "neither cfg.dtb nor cnt.dtb": files is empty
  // only on the first round.
  for (const TableKind& kind : TableKinds().Kinds()) files += (files.empty() ? "neither " : " nor ") + std::string(kind.fileName);
  return ToolFailure{kExitFailure, "no profile in " + directory + ": it holds " + files};
}

// table must be a known kind, as the result of Find is used unchecked. directory serves the
// messages and the search for other tables; the path itself comes from the host.
void LoadProfileTable(ProfileHost& host, int32_t table, const std::string& directory) {
  const std::string path = host.TablePath(table);
  std::error_code unknown;
  switch (platform::LookFor(path, unknown)) {
    case platform::Presence::Absent:
      if (!HoldsTableFiles(directory)) throw NoProfileFailure(directory);
      throw ToolFailure{kExitFailure, std::string("no ") + TableKinds().Find(table)->label +
                                          " table in " + directory + ": " + path + " does not exist"};
    // Kept apart from Absent: the file may well exist, so saying that it does not would mislead.
    case platform::Presence::Unknown:
      throw ToolFailure{kExitFailure, "cannot read " + path + Because(unknown) + "; nothing changed"};
    case platform::Presence::Present: break;
  }
  switch (host.LoadTable(table)) {
    case TABLE_FILE_OK: return;
    case TABLE_FILE_BAD_FORMAT: throw ToolFailure{kExitFailure, path + " is not a table file; nothing changed"};
    default: throw ToolFailure{kExitFailure, "cannot read " + path + Because(host.FileError()) + "; nothing changed"};
  }
}

// The key and the table have to be set before LoadMerged reads the rows. The file is closed
// whatever the result, and ReadTableFile asks it for its error after that.
int32_t LoadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file) {
  table.SetScrambleKey(key.c_str());
  file.SetTable(&table);
  const int32_t result = file.LoadMerged(path.c_str());
  file.Close();
  return result;
}

void ReadTableFile(const std::string& path, const std::string& key, DataTable& table, BinaryTableFile& file) {
  if (!IsRegularFile(path)) throw ToolFailure{kExitFailure, "cannot read " + path + ": no such file"};
  const int32_t result = LoadTableFile(path, key, table, file);
  if (result == TABLE_FILE_BAD_FORMAT) throw ToolFailure{kExitFailure, path + " is not a table file"};
  if (result != TABLE_FILE_OK) throw ToolFailure{kExitFailure, "cannot read " + path + Because(file.Error())};
}

// Empty for an undamaged table. With 3 rows read, a stopped read and a header count of 10: "... is
// damaged: 3 rows could be read, then a record could not be read; its header counts 10".
std::string DamageReport(const std::string& path, const DataTable& table) {
  if (!table.FileDamaged()) return "";
  std::string report = path + " is damaged: " + std::to_string(table.FileRowsRead()) +
                       (table.FileRowsRead() == 1 ? " row" : " rows") + " could be read";
  if (table.FileReadStopped()) report += ", then a record could not be read";
  return report + "; its header counts " + std::to_string(table.FileRowCount());
}

// An empty result means no scrambled column, which WarnMissingKey takes as nothing to warn about.
std::string ScrambledColumnNames(const DataTable& table) {
  std::string names;
  for (const ColumnDef& column : table.Descriptor().Columns()) {
    if ((column.type & COLF_SCRAMBLED) == 0) continue;
    if (!names.empty()) names += ", ";
    names += ColumnLabel(column.name, column.id);
  }
  return names;
}

void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names,
                    const std::string& consequence) {
  if (names.empty() || !context.scrambleKey.empty()) return;
  context.console.Error(file + " has scrambled columns (" + names +
                        ") and no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY), " + consequence);
}

void WarnLaterFailure(Console& console, const std::string& done, const platform::LaterFailure& later) {
  if (!later) return;
  // Only a text that begins with "the directory" counts, so rewording it where it is made would
  // switch the hint to "it can be deleted".
  const bool directory = later.what.rfind("the directory", 0) == 0;
  console.Error("warning: " + done + ", but " + later.Text() +
                (directory ? " (the change may not survive a power cut)" : " (it can be deleted)"));
}

// ---- Entry --------------------------------------------------------------------

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err, const TerminalInfo& terminal) {
  Console console(in, out, err, terminal);
  try {
    const int status = Dispatch(args, console);
    console.EndProgress();
    // Buffered output may fail only when flushed, so the stream is tested after this; otherwise
    // lost output could end in success. A usage status is kept even then.
    out.flush();
    if (!out && status != kExitUsage) {
      const std::error_code reason = StreamFailure(out);
      console.Error("cannot write to standard output" + (reason ? ": " + reason.message() : std::string()));
      return kExitFailure;
    }
    return status;
  } catch (const ToolFailure& failure) {
    console.Error(failure.what());
    return failure.status;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base, which would otherwise take it as an unexpected
    // failure. This handler and the two below go on to the final return.
    console.Error("out of memory");
  } catch (const std::exception& failure) {
    console.Error(std::string("unexpected failure: ") + failure.what());
  } catch (...) {
    console.Error("unexpected failure");
  }
  return kExitFailure;
}

int RunWendax(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
              std::ostream& err) {
  return RunWendax(args, in, out, err, TerminalInfo());
}

}  // namespace wendax
