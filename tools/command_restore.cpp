// wendax restore --profile DIR [BACKUP]: lists the backups the tool kept of a
// profile's table files, or puts one back. The table file it replaces is
// itself backed up first, so a restore can be undone the same way.
#include <cstdio>
#include <string>

#include "backups.h"
#include "commands.h"
#include "host_interface/host_control.h"
#include "platform/platform.h"
#include "profile_files.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "wendax_cli.h"

namespace wendax {

namespace {

const char* TableName(int32_t table) { return table == TABLE_SETTINGS ? "settings" : "contacts"; }

// "30 rows" for a table file, or what is wrong with it.
std::string RowsText(const std::string& path) {
  static const std::string kNoKey;  // rows are counted, not read
  DataTable table;
  BinaryTableFile file;
  const int32_t result = LoadTableFile(path, kNoKey, table, file);
  if (result == TABLE_FILE_BAD_FORMAT) return "not a table file";
  if (result != TABLE_FILE_OK) return "unreadable";
  const int32_t rows = table.GetRowCount();
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

void ListProfileBackups(CommandContext& context, const std::string& profile,
                        const std::vector<TableBackup>& backups) {
  std::ostream& out = context.console.Out();
  if (backups.empty()) {
    out << "no backups in " << profile << '\n';
    return;
  }
  out << "backups in " << profile << ", newest first:\n";
  for (const TableBackup& backup : backups) {
    char line[96];
    std::snprintf(line, sizeof line, "  %s  %-8s  %9s  ", backup.Date().c_str(), TableName(backup.table),
                  RowsText(backup.path).c_str());
    out << line << backup.name << '\n';
  }
  out << "wendax restore --profile " << profile << " BACKUP puts one back\n";
}

}  // namespace

int RunRestoreCommand(CommandContext& context) {
  const CommandLine::Restore& args = context.line.restore;
  const std::string& profile = args.profile;
  if (profile.empty()) throw UsageFailure("restore", "--profile is empty");
  if (!IsDirectory(profile)) throw ToolFailure{kExitFailure, "no profile directory " + profile};
  // A directory with neither a table nor a backup of one is no profile (a
  // profile that lost its tables still has its backups to put back).
  if (ListBackups(profile).empty() && !HoldsTableFiles(profile)) throw NoProfileFailure(profile);
  // A restore is a writer like an import: one at a time, from reading the
  // table to replacing it (a list writes nothing and takes no lock).
  platform::FileLock profileLock;
  std::string lockError;
  if (!args.backup.empty() && !LockProfile(profileLock, profile, lockError)) {
    throw ToolFailure{kExitFailure, lockError + "; nothing changed"};
  }
  const std::vector<TableBackup> backups = ListBackups(profile);
  if (args.backup.empty()) {
    ListProfileBackups(context, profile, backups);
    return kExitSuccess;
  }

  // The backup is named as the list names it, or by a path to it.
  const TableBackup* chosen = nullptr;
  const std::string name = LastComponent(args.backup);
  for (const TableBackup& backup : backups) {
    if (backup.name == name && (name == args.backup || platform::FullPath(args.backup) ==
                                                           platform::FullPath(backup.path))) {
      chosen = &backup;
    }
  }
  if (chosen == nullptr) {
    throw ToolFailure{kExitFailure, "restore: " + args.backup + " is not a backup in " + profile +
                                        " (wendax restore --profile " + profile + " lists them)"};
  }
  const std::string rows = RowsText(chosen->path);
  if (rows == "not a table file" || rows == "unreadable") {
    throw ToolFailure{kExitFailure, chosen->path + " is " + (rows == "unreadable" ? "unreadable" : rows) +
                                        "; nothing changed"};
  }
  std::string bytes;
  if (!ReadWholeFile(chosen->path, bytes)) throw ToolFailure{kExitFailure, "cannot read " + chosen->path};

  const std::string target = JoinPath(profile, chosen->TableFileName());
  const bool current = platform::PathExists(target);
  const std::string question = "Put back " + target + " from " + chosen->name + " (" + chosen->Date() + ", " +
                               rows + ")?" +
                               (current ? "\nThe current " + chosen->TableFileName() + " (" + RowsText(target) +
                                              ") is backed up first."
                                        : std::string());
  if (!context.console.AskUtf8(question, args.yes ? "--yes" : "")) {
    throw ToolFailure{kExitFailure, "the restore was not confirmed; nothing changed"};
  }

  std::string kept, error;
  if (current && !BackUpFile(target, kept, error)) throw ToolFailure{kExitFailure, error + "; nothing changed"};
  if (!ReplaceWithBytes(target, bytes, error)) {
    throw ToolFailure{kExitFailure, "cannot restore " + target + ": " + error + "; it is left as it was"};
  }
  context.console.Report() << "restored " << target << " from " << chosen->name << " (" << rows << ")";
  if (current) context.console.Report() << "; the file it replaced is kept as " << kept;
  context.console.Report() << '\n';
  return kExitSuccess;
}

}  // namespace wendax
