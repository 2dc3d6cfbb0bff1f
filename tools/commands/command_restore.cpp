// wendax restore --profile DIR [BACKUP]: lists the backups the tool kept of a
// profile's table files, or puts one back. The table file it replaces is
// itself backed up first, so a restore can be undone the same way.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "commands/command_options.h"
#include "commands/command_restore.h"
#include "commands/command_support.h"
#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "exchange/table_kinds.h"
#include "host_interface/host_control.h"
#include "platform/file_names.h"
#include "platform/platform.h"
#include "profile/backups.h"
#include "profile/profile_files.h"
#include "profile/table_loading.h"
#include "tables/binary_table_file.h"
#include "tables/data_table.h"
#include "tables/table_file.h"
#include "text/cp1250.h"
#include "terminal/translation.h"

namespace wendax {

namespace {

std::string TableName(int32_t table) {
  const TableKind* kind = TableKinds().Find(table);
  return kind != nullptr ? Tr(kind->label) : Tr("table");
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
    if (result == TABLE_FILE_BAD_FORMAT) return Tr("not a table file");
    if (result != TABLE_FILE_OK) return reason ? Fill(Tr("unreadable: {1}"), {reason.message()}) : Tr("unreadable");
    return Fill(TrN("{1} row", "{1} rows", static_cast<unsigned long long>(rows)), {std::to_string(rows)});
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
    out << Fill(Tr("no backups in {1}"), {profile}) << '\n';
    return;
  }
  // What made each backup, where the run noted it; a journal that cannot be
  // read leaves the notes out, and fails the run once the list is shown.
  std::error_code journalFailure;
  const std::map<std::string, std::string> notes = ReadBackupNotes(profile, journalFailure);
  out << Fill(Tr("backups in {1}, newest first:"), {profile}) << '\n';
  std::string unreadable;  // the first backup the system could not read, and why
  if (journalFailure) {
    unreadable = Fill(Tr("cannot read {1}: {2} (the backups are listed without what came after them)"),
                      {JoinPath(profile, platform::kJournalFileName), journalFailure.message()});
  }
  for (const TableBackup& backup : backups) {
    const RowCount count = CountRows(backup.path);
    out << "  " << backup.Date() << "  " << Padded(TableName(backup.table), 9) << " "
        << Padded(count.Text(), 9, true) << "  " << backup.name << '\n';
    if (const auto note = notes.find(backup.name); note != notes.end()) {
      out << "      " << Fill(Tr("made before: {1}"), {note->second}) << '\n';
    }
    if (count.reason && unreadable.empty()) {
      unreadable = Fill(Tr("cannot read {1}: {2}"), {backup.path, count.reason.message()});
    }
  }
  out << Fill(Tr("wendax restore --profile {1} BACKUP puts one back (or a table file you kept: FILE)"), {profile})
      << '\n';
  // Listed whole, each with what is wrong with it; a backup the system could
  // not read still fails the run.
  if (!unreadable.empty()) throw ToolFailure{kExitFailure, unreadable};
}

// What a restore puts back: a backup of the profile, or a table file the
// user kept elsewhere.
struct RestoreSource {
  std::string path;  // to read it
  std::string name;  // as the question and the report name it
  std::string date;  // a backup's: "2026-12-15 03:15:00"; empty for a kept file
  int32_t table = 0;
};

// The kind of table a file the user kept is: --table, or the name of a
// table file the file's name starts with ("cnt.dtb", "cnt.dtb.kopia");
// a ToolFailure when neither tells.
const TableKind& KeptFileKind(const RestoreCommandOptions& args) {
  if (!args.table.empty()) {
    const TableKind* kind = TableKinds().FindByLabel(args.table);
    if (kind == nullptr || !kind->Importable()) {
      throw UsageFailure("restore",
                         "--table: " + Fill(Tr("unknown table \"{1}\" ({2})"), {args.table, TableKinds().Labels(Tr(" or "))}));
    }
    return *kind;
  }
  const std::string name = LastComponent(args.backup);
  for (const TableKind& kind : TableKinds().Kinds()) {
    if (kind.Importable() && name.compare(0, std::strlen(kind.fileName), kind.fileName) == 0) return kind;
  }
  throw ToolFailure{kExitFailure,
                    "restore: " + Fill(Tr("{1} is not a backup in {2}, and its name does not tell which table it "
                                          "would replace: give --table {3} (wendax restore --profile {2} lists the "
                                          "backups); nothing changed"),
                                       {args.backup, args.profile, TableKinds().Labels(Tr(" or ") + "--table ")})};
}

// A table file the user kept is put back only when it holds most columns
// of the table it replaces (a copy of the settings is refused in place of
// the contacts); with no table to replace, a table file is taken as it is.
void CheckKeptFileFits(const std::string& path, const TableKind& kind, const std::string& target,
                       const std::string& key) {
  DataTable kept, current;
  BinaryTableFile keptFile, currentFile;
  if (LoadTableFile(path, key, kept, keptFile) != TABLE_FILE_OK) return;  // told by PlanRestore
  if (LoadTableFile(target, key, current, currentFile) != TABLE_FILE_OK) return;
  std::vector<std::string> lacking;
  size_t named = 0;
  for (const ColumnDef& column : current.Descriptor().Columns()) {
    if ((column.type & COLF_NOT_STORED) != 0 || column.name.empty()) continue;
    ++named;
    const auto& keptColumns = kept.Descriptor().Columns();
    if (std::none_of(keptColumns.begin(), keptColumns.end(),
                     [&column](const ColumnDef& other) { return other.name == column.name; })) {
      lacking.push_back(column.name);
    }
  }
  if (lacking.size() * 2 <= named) return;
  std::string names;
  for (size_t i = 0; i < lacking.size() && i < 5; ++i) names += (i == 0 ? "" : ", ") + Cp1250ToUtf8(lacking[i]);
  if (lacking.size() > 5) names += ", ...";
  throw ToolFailure{kExitFailure,
                    "restore: " + Fill(Tr("{1} is no {2} table: it lacks the columns {3} of {4}; nothing changed"),
                                       {path, Tr(kind.label), names, target})};
}

// The backup or kept file that args name: a backup as the list names it or
// by a path to it, else a table file at that path; a ToolFailure when it is
// neither.
RestoreSource ChooseSource(const RestoreCommandOptions& args, const std::vector<TableBackup>& backups) {
  const std::string name = LastComponent(args.backup);
  for (const TableBackup& backup : backups) {
    if (backup.name == name && (name == args.backup || platform::FullPath(args.backup) ==
                                                           platform::FullPath(backup.path))) {
      return {backup.path, backup.name, backup.Date(), backup.table};
    }
  }
  std::error_code reason;
  switch (platform::LookFor(args.backup, reason)) {
    case platform::Presence::Present: break;
    case platform::Presence::Unknown:
      throw ToolFailure{kExitFailure,
                        Fill(Tr("cannot read {1}: {2}; nothing changed"), {args.backup, reason.message()})};
    default:
      throw ToolFailure{kExitFailure,
                        "restore: " + Fill(Tr("{1} is not a backup in {2} (wendax restore --profile {2} lists them)"),
                                           {args.backup, args.profile})};
  }
  return {args.backup, args.backup, "", KeptFileKind(args).number};
}

// What a restore puts back, and over what.
struct RestorePlan {
  RestoreSource source;
  std::string rows;    // the source's rows, as the list tells them
  std::string bytes;   // the source's bytes
  std::string target;  // the table file it replaces
  bool current = false;  // whether there is one now (it is backed up first)
};

// Reads the source and looks at the table it replaces; a ToolFailure, and
// nothing changed, when either cannot be, when a kept file is no table of
// its kind, or when the table has other names.
RestorePlan PlanRestore(CommandContext& context, const RestoreCommandOptions& args, const RestoreSource& source) {
  RestorePlan plan;
  plan.source = source;
  const RowCount count = CountRows(source.path);
  plan.rows = count.Text();
  if (!count.Readable()) {
    throw ToolFailure{kExitFailure, Fill(Tr("{1} is {2}; nothing changed"), {source.path, plan.rows})};
  }
  plan.target = JoinPath(args.profile, TableKinds().Find(source.table)->fileName);
  if (source.date.empty()) CheckKeptFileFits(source.path, *TableKinds().Find(source.table), plan.target,
                                             context.scrambleKey);
  if (const Result read = ReadWholeFile(source.path, plan.bytes); !read) {
    throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing changed"), {read.Text()})};
  }
  // The current table is backed up before it is replaced; a restore that
  // cannot tell whether there is one replaces nothing.
  std::error_code reason;
  const platform::Presence presence = platform::LookFor(plan.target, reason);
  if (presence == platform::Presence::Unknown) {
    throw ToolFailure{kExitFailure, Fill(Tr("cannot tell whether {1} is there to be backed up: {2}; nothing changed"),
                                         {plan.target, reason.message()})};
  }
  plan.current = presence == platform::Presence::Present;
  RefuseSharedTable(Fill(Tr("cannot restore {1}: "), {source.name}), plan.target, args.breakLinks);
  return plan;
}

void ConfirmRestore(CommandContext& context, const RestoreCommandOptions& args, const RestorePlan& plan) {
  const RestoreSource& chosen = plan.source;
  const std::string currentRows = plan.current ? CountRows(plan.target).Text() : std::string();
  std::string question =
      Fill(Tr("Put back {1} from {2} ({3})?"),
           {plan.target, chosen.name, (chosen.date.empty() ? std::string() : chosen.date + ", ") + plan.rows});
  if (plan.current) {
    question += "\n" + Fill(Tr("The current {1} ({2}) is backed up first."), {LastComponent(plan.target), currentRows});
  }
  if (!context.console.AskUtf8(question, args.yes ? AnswerPolicy::YesByYes : AnswerPolicy::Ask)) {
    throw ToolFailure{kExitFailure, Tr("the restore was not confirmed; nothing changed")};
  }
}

// Backs up the current table, then puts the backup in its place in one step.
void PutBack(CommandContext& context, const std::string& profile, const RestorePlan& plan) {
  std::string kept;
  platform::LaterFailure backupLater, later;
  if (plan.current) {
    if (const Result backedUp = BackUpFile(plan.target, kept, backupLater); !backedUp) {
      throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing changed"), {backedUp.Text()})};
    }
  }
  if (const Result replaced = ReplaceWithBytes(plan.target, plan.bytes, later); !replaced) {
    throw ToolFailure{kExitFailure,
                      plan.current ? Fill(Tr("cannot restore {1}: {2}; it is left as it was (backup: {3})"),
                                          {plan.target, replaced.Reason().message(), kept})
                                   : Fill(Tr("cannot restore {1}: {2}; it is left as it was"),
                                          {plan.target, replaced.Reason().message()})};
  }
  WarnLaterFailure(context.console, Fill(Tr("kept the backup {1}"), {kept}), backupLater);
  WarnLaterFailure(context.console, Fill(Tr("restored {1}"), {plan.target}), later);
  if (plan.current) {
    NoteBackupMade(context.console, profile, kept,
                   Fill(Tr("restore from {1} ({2})"), {plan.source.name, plan.rows}));
  }
  std::ostream& report = context.console.Report();
  report << Fill(Tr("restored {1} from {2} ({3})"), {plan.target, plan.source.name, plan.rows});
  if (plan.current) report << Fill(Tr("; the file it replaced is kept as {1}"), {kept});
  report << '\n';
}

}  // namespace

int RunRestoreCommand(CommandContext& context, const RestoreCommandOptions& args) {
  const std::string& profile = args.profile;
  if (profile.empty()) throw UsageFailure("restore", Tr("--profile is empty"));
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
      throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing changed"), {locked.Text()})};
    }
  }
  std::error_code listFailure;
  const std::vector<TableBackup> backups = ListBackups(profile, listFailure);
  if (listFailure) {
    throw ToolFailure{kExitFailure, Fill(args.backup.empty() ? Tr("cannot list the backups in {1}: {2}")
                                                             : Tr("cannot list the backups in {1}: {2}; nothing changed"),
                                         {profile, listFailure.message()})};
  }
  if (args.backup.empty()) {
    ListProfileBackups(context, profile, backups);
    return kExitSuccess;
  }

  const RestorePlan plan = PlanRestore(context, args, ChooseSource(args, backups));
  ConfirmRestore(context, args, plan);
  PutBack(context, profile, plan);
  return kExitSuccess;
}


void RestoreCommand::Declare(CLI::App& command) {
  command.add_option("BACKUP", options.backup,
                     Tr("the backup to put back, as the list names it, or a copy of a table file you kept"))
      ->type_name("");
  command.add_option("--table", options.table,
                     Fill(Tr("the table a kept copy is ({1}), when its name does not start with the table file's "
                             "(cnt.dtb)"),
                          {TableKinds().Labels(Tr(" or "))}))
      ->type_name("TABLE");
  AddProfileOption(command, options.profile);
  command.add_flag("--yes", options.yes, Tr("put it back without asking"));
  command.add_flag("--break-links", options.breakLinks,
                   Tr("a table file with several names (hard links): replace this name only, the others keep "
                      "the old table (else refused)"));
}

}  // namespace wendax
