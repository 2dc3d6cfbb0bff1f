// wendax restore --profile DIR [BACKUP]: lists the backups the tool kept of a
// profile's table files, or puts one back. The table file it replaces is
// itself backed up first, so a restore can be undone the same way.
#include <cstdio>
#include <string>

#include "commands/command_options.h"
#include "commands/command_restore.h"
#include "commands/command_support.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"
#include "platform/platform.h"
#include "profile/backups.h"
#include "profile/profile_files.h"
#include "profile/table_loading.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"
#include "tables/table_file.h"

namespace wendax {

namespace {

const char* TableName(int32_t table) {
  const TableKind* kind = TableKinds().Find(table);
  return kind != nullptr ? kind->label : "table";
}

// What reading a table file to count its rows came to.
struct RowCount {
  int32_t result = TABLE_FILE_OK;  // the file's result code
  std::error_code reason;          // the system's, when it could not be read
  int32_t rows = 0;

  bool Readable() const { return result == TABLE_FILE_OK; }
  // "30 rows", or what is wrong with the file ("unreadable: ..." with the
  // system's reason).
  std::string Text() const {
    if (result == TABLE_FILE_BAD_FORMAT) return "not a table file";
    if (result != TABLE_FILE_OK) return "unreadable" + (reason ? ": " + reason.message() : std::string());
    return std::to_string(rows) + (rows == 1 ? " row" : " rows");
  }
};

RowCount CountRows(const std::string& path) {
  static const std::string kNoKey;  // rows are counted, not read
  DataTable table;
  BinaryTableFile file;
  RowCount count;
  count.result = LoadTableFile(path, kNoKey, table, file);
  count.reason = file.Error();
  count.rows = table.GetRowCount();
  return count;
}

void ListProfileBackups(CommandContext& context, const std::string& profile,
                        const std::vector<TableBackup>& backups) {
  std::ostream& out = context.console.Out();
  if (backups.empty()) {
    out << "no backups in " << profile << '\n';
    return;
  }
  out << "backups in " << profile << ", newest first:\n";
  std::string unreadable;  // the first backup the system could not read, and why
  for (const TableBackup& backup : backups) {
    const RowCount count = CountRows(backup.path);
    char line[96];
    std::snprintf(line, sizeof line, "  %s  %-8s  %9s  ", backup.Date().c_str(), TableName(backup.table),
                  count.Text().c_str());
    out << line << backup.name << '\n';
    if (count.reason && unreadable.empty()) unreadable = "cannot read " + backup.path + ": " + count.reason.message();
  }
  out << "wendax restore --profile " << profile << " BACKUP puts one back\n";
  // Listed whole, each with what is wrong with it; a backup the system could
  // not read still fails the run.
  if (!unreadable.empty()) throw ToolFailure{kExitFailure, unreadable};
}

// The backup that args name, as the list names it or by a path to it; a
// ToolFailure when it is none of backups.
const TableBackup& ChooseBackup(const RestoreCommandOptions& args, const std::vector<TableBackup>& backups) {
  const TableBackup* chosen = nullptr;
  const std::string name = LastComponent(args.backup);
  for (const TableBackup& backup : backups) {
    if (backup.name == name && (name == args.backup || platform::FullPath(args.backup) ==
                                                           platform::FullPath(backup.path))) {
      chosen = &backup;
    }
  }
  if (chosen == nullptr) {
    throw ToolFailure{kExitFailure, "restore: " + args.backup + " is not a backup in " + args.profile +
                                        " (wendax restore --profile " + args.profile + " lists them)"};
  }
  return *chosen;
}

// What a restore puts back, and over what.
struct RestorePlan {
  const TableBackup* backup = nullptr;
  std::string rows;    // the backup's rows, as the list tells them
  std::string bytes;   // the backup's bytes
  std::string target;  // the table file it replaces
  bool current = false;  // whether there is one now (it is backed up first)
};

// Reads the backup and looks at the table it replaces; a ToolFailure, and
// nothing changed, when either cannot be, or when the table has other names.
RestorePlan PlanRestore(const RestoreCommandOptions& args, const TableBackup& chosen) {
  RestorePlan plan;
  plan.backup = &chosen;
  const RowCount count = CountRows(chosen.path);
  plan.rows = count.Text();
  if (!count.Readable()) throw ToolFailure{kExitFailure, chosen.path + " is " + plan.rows + "; nothing changed"};
  if (const Result read = ReadWholeFile(chosen.path, plan.bytes); !read) {
    throw ToolFailure{kExitFailure, read.Text() + "; nothing changed"};
  }
  // The current table is backed up before it is replaced; a restore that
  // cannot tell whether there is one replaces nothing.
  plan.target = JoinPath(args.profile, chosen.TableFileName());
  std::error_code reason;
  const platform::Presence presence = platform::LookFor(plan.target, reason);
  if (presence == platform::Presence::Unknown) {
    throw ToolFailure{kExitFailure, "cannot tell whether " + plan.target + " is there to be backed up: " +
                                        reason.message() + "; nothing changed"};
  }
  plan.current = presence == platform::Presence::Present;
  RefuseSharedTable("cannot restore " + chosen.name + ": ", plan.target, args.breakLinks);
  return plan;
}

void ConfirmRestore(CommandContext& context, const RestoreCommandOptions& args, const RestorePlan& plan) {
  const TableBackup& chosen = *plan.backup;
  const std::string currentRows = plan.current ? CountRows(plan.target).Text() : std::string();
  const std::string question = "Put back " + plan.target + " from " + chosen.name + " (" + chosen.Date() + ", " +
                               plan.rows + ")?" +
                               (plan.current ? "\nThe current " + chosen.TableFileName() + " (" + currentRows +
                                                   ") is backed up first."
                                             : std::string());
  if (!context.console.AskUtf8(question, args.yes ? AnswerPolicy::YesByYes : AnswerPolicy::Ask)) {
    throw ToolFailure{kExitFailure, "the restore was not confirmed; nothing changed"};
  }
}

// Backs up the current table, then puts the backup in its place in one step.
void PutBack(CommandContext& context, const RestorePlan& plan) {
  std::string kept;
  platform::LaterFailure backupLater, later;
  if (plan.current) {
    if (const Result backedUp = BackUpFile(plan.target, kept, backupLater); !backedUp) {
      throw ToolFailure{kExitFailure, backedUp.Text() + "; nothing changed"};
    }
  }
  if (const Result replaced = ReplaceWithBytes(plan.target, plan.bytes, later); !replaced) {
    throw ToolFailure{kExitFailure, "cannot restore " + plan.target + ": " + replaced.Reason().message() +
                                        "; it is left as it was" +
                                        (plan.current ? " (backup: " + kept + ")" : std::string())};
  }
  WarnLaterFailure(context.console, "kept the backup " + kept, backupLater);
  WarnLaterFailure(context.console, "restored " + plan.target, later);
  std::ostream& report = context.console.Report();
  report << "restored " << plan.target << " from " << plan.backup->name << " (" << plan.rows << ")";
  if (plan.current) report << "; the file it replaced is kept as " << kept;
  report << '\n';
}

}  // namespace

int RunRestoreCommand(CommandContext& context, const RestoreCommandOptions& args) {
  const std::string& profile = args.profile;
  if (profile.empty()) throw UsageFailure("restore", "--profile is empty");
  if (const Result found = CheckProfileDirectory(profile); !found) {
    throw ToolFailure{kExitFailure, found.Text()};
  }
  // A directory with neither a table nor a backup of one is no profile (a
  // profile that lost its tables still has its backups to put back).
  // (A list that fails here fails again below, with its reason, or is read
  // then.)
  std::error_code firstFailure;
  if (ListBackups(profile, firstFailure).empty() && !firstFailure && !HoldsTableFiles(profile)) {
    throw NoProfileFailure(profile);
  }
  // A restore is a writer like an import: one at a time, from reading the
  // table to replacing it (a list writes nothing and takes no lock).
  platform::FileLock profileLock;
  if (!args.backup.empty()) {
    if (const Result locked = LockProfile(profileLock, profile, WaitingLine(context.console)); !locked) {
      throw ToolFailure{kExitFailure, locked.Text() + "; nothing changed"};
    }
  }
  std::error_code listFailure;
  const std::vector<TableBackup> backups = ListBackups(profile, listFailure);
  if (listFailure) {
    throw ToolFailure{kExitFailure, "cannot list the backups in " + profile + ": " + listFailure.message() +
                                        (args.backup.empty() ? "" : "; nothing changed")};
  }
  if (args.backup.empty()) {
    ListProfileBackups(context, profile, backups);
    return kExitSuccess;
  }

  const TableBackup& chosen = ChooseBackup(args, backups);
  const RestorePlan plan = PlanRestore(args, chosen);
  ConfirmRestore(context, args, plan);
  PutBack(context, plan);
  return kExitSuccess;
}


void RestoreCommand::Declare(CLI::App& command) {
  command.add_option("BACKUP", options.backup, "the backup to put back, as the list names it")->type_name("");
  AddProfileOption(command, options.profile);
  command.add_flag("--yes", options.yes, "put it back without asking");
  command.add_flag("--break-links", options.breakLinks,
                   "a table file with several names (hard links): replace this name only, the others keep "
                   "the old table (else refused)");
}

}  // namespace wendax
