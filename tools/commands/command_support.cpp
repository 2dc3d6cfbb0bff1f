/*
 * Commands meet two kinds of trouble here. What must stop a run is thrown as a ToolFailure with
 * kExitFailure, and its text says that nothing changed, so the loading and the hard link check
 * belong before the first write. What need not stop it goes to the console's error output, and the
 * function returns normally. The hard link refusal builds on the text SharedTableNames gives, and
 * the backup note passes its own late failure on to WarnLaterFailure.
 */
#include "commands/command_support.h"

#include <system_error>

#include "commands/tool_failure.h"
#include "commands/wendax_cli.h"
#include "exchange/table_kinds.h"
#include "host/profile_host.h"
#include "platform/file_names.h"
#include "profile/backups.h"
#include "profile/profile_files.h"
#include "profile/table_loading.h"
#include "terminal/translation.h"

namespace wendax {

void LoadProfileTable(ProfileHost& host, int32_t table, const std::string& directory) {
  const std::string path = host.TablePath(table);
  std::error_code unknown;
  // Looking before loading keeps a missing file apart from one that cannot be examined; only a
  // present one goes on to LoadTable.
  switch (platform::LookFor(path, unknown)) {
    case platform::Presence::Absent:
      // With no table file at all the directory is no profile; with another table there, only this
      // one is reported missing.
      if (!HoldsTableFiles(directory)) throw NoProfileFailure(directory);
      throw ToolFailure{kExitFailure, Fill(Tr("no {1} table in {2}: {3} does not exist"),
                                           {Tr(TableKinds().Find(table)->label), directory, path})};
    case platform::Presence::Unknown:
      throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing changed"), {CannotRead(path, unknown)})};
    case platform::Presence::Present: break;
  }
  switch (host.LoadTable(table)) {
    case TABLE_FILE_OK: return;
    case TABLE_FILE_BAD_FORMAT:
      throw ToolFailure{kExitFailure, Fill(Tr("{1} is not a table file; nothing changed"), {path})};
    default: throw ToolFailure{kExitFailure, Fill(Tr("{1}; nothing changed"), {CannotRead(path, host.FileError())})};
  }
}

std::string SharedTableNames(const std::string& path) {
  const platform::FileIdentity identity = platform::IdentifyFile(path);
  // An empty result also covers a file that could not be identified, so it does not prove a single
  // name; RefuseSharedTable looks again for that reason.
  if (!identity.exists || identity.names < 2) return "";
  return Fill(Tr("{1} has {2} names (hard links)"), {path, std::to_string(identity.names)});
}

void RefuseSharedTable(const std::string& cannot, const std::string& path, bool breakLinks) {
  // With breakLinks the file is not looked at, so an unreadable one is not refused here either.
  if (breakLinks) return;
  const std::string names = SharedTableNames(path);
  if (names.empty()) {
    // A table that cannot be looked at might have other names.
    std::error_code reason;
    if (platform::LookFor(path, reason) == platform::Presence::Unknown) {
      throw ToolFailure{kExitFailure, Fill(Tr("cannot read {1}: {2}; nothing changed"), {path, reason.message()})};
    }
    return;
  }
  // `cannot` is joined on as it is, so the caller's text must end with its own space or
  // punctuation.
  throw ToolFailure{kExitFailure, cannot + Fill(Tr("{1}; replacing it would leave the others with the old table; "
                                                  "nothing changed (--break-links replaces this name only)"),
                                               {names})};
}

void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names,
                    const std::string& consequence) {
  if (names.empty() || !context.scrambleKey.empty()) return;
  context.console.Error(Fill(Tr("{1} has scrambled columns ({2}) and no scramble key was given (--scramble-key or "
                                "WENDAX_SCRAMBLE_KEY), {3}"),
                             {file, names, consequence}));
}

void WarnLaterFailure(Console& console, const std::string& done, const platform::LaterFailure& later) {
  if (!later) return;
  // Only a failed directory flush puts the change itself in doubt; after other steps the text
  // speaks of something left over that can be deleted.
  const bool directory = later.step == platform::LaterFailure::Step::DirectoryFlush;
  console.Error(Fill(directory ? Tr("warning: {1}, but {2} (the change may not survive a power cut)")
                                : Tr("warning: {1}, but {2} (it can be deleted)"),
                     {done, later.Text()}));
}

void NoteBackupMade(Console& console, const std::string& profile, const std::string& backupPath,
                    const std::string& what) {
  const std::string name = LastComponent(backupPath);
  platform::LaterFailure later;
  // The journal knows the backup by its last path component, not its full path. If the note fails,
  // the return skips the later warning, which would claim the note was made.
  if (const Result noted = NoteBackup(profile, name, what, later); !noted) {
    console.Error(Fill(Tr("warning: cannot note what came after the backup {1} ({2}); restore lists it without"),
                       {name, noted.Text()}));
    return;
  }
  WarnLaterFailure(console,
                   Fill(Tr("noted the backup {1} in {2}"), {name, JoinPath(profile, platform::kJournalFileName)}),
                   later);
}

}  // namespace wendax
