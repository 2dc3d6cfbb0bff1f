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

namespace wendax {

void LoadProfileTable(ProfileHost& host, int32_t table, const std::string& directory) {
  const std::string path = host.TablePath(table);
  std::error_code unknown;
  switch (platform::LookFor(path, unknown)) {
    case platform::Presence::Absent:
      if (!HoldsTableFiles(directory)) throw NoProfileFailure(directory);
      throw ToolFailure{kExitFailure, std::string("no ") + TableKinds().Find(table)->label +
                                          " table in " + directory + ": " + path + " does not exist"};
    case platform::Presence::Unknown:
      throw ToolFailure{kExitFailure, CannotRead(path, unknown) + "; nothing changed"};
    case platform::Presence::Present: break;
  }
  switch (host.LoadTable(table)) {
    case TABLE_FILE_OK: return;
    case TABLE_FILE_BAD_FORMAT: throw ToolFailure{kExitFailure, path + " is not a table file; nothing changed"};
    default: throw ToolFailure{kExitFailure, CannotRead(path, host.FileError()) + "; nothing changed"};
  }
}

std::string SharedTableNames(const std::string& path) {
  const platform::FileIdentity identity = platform::IdentifyFile(path);
  if (!identity.exists || identity.names < 2) return "";
  return path + " has " + std::to_string(identity.names) + " names (hard links)";
}

void RefuseSharedTable(const std::string& cannot, const std::string& path, bool breakLinks) {
  if (breakLinks) return;
  const std::string names = SharedTableNames(path);
  if (names.empty()) {
    // A table that cannot be looked at might have other names.
    std::error_code reason;
    if (platform::LookFor(path, reason) == platform::Presence::Unknown) {
      throw ToolFailure{kExitFailure, "cannot read " + path + ": " + reason.message() + "; nothing changed"};
    }
    return;
  }
  throw ToolFailure{kExitFailure, cannot + names +
                                      "; replacing it would leave the others with the old table; nothing changed "
                                      "(--break-links replaces this name only)"};
}

void WarnMissingKey(CommandContext& context, const std::string& file, const std::string& names,
                    const std::string& consequence) {
  if (names.empty() || !context.scrambleKey.empty()) return;
  context.console.Error(file + " has scrambled columns (" + names +
                        ") and no scramble key was given (--scramble-key or WENDAX_SCRAMBLE_KEY), " + consequence);
}

void WarnLaterFailure(Console& console, const std::string& done, const platform::LaterFailure& later) {
  if (!later) return;
  const bool directory = later.step == platform::LaterFailure::Step::DirectoryFlush;
  console.Error("warning: " + done + ", but " + later.Text() +
                (directory ? " (the change may not survive a power cut)" : " (it can be deleted)"));
}

void NoteBackupMade(Console& console, const std::string& profile, const std::string& backupPath,
                    const std::string& what) {
  const std::string name = LastComponent(backupPath);
  platform::LaterFailure later;
  if (const Result noted = NoteBackup(profile, name, what, later); !noted) {
    console.Error("warning: cannot note what came after the backup " + name + " (" + noted.Text() +
                  "); restore lists it without");
    return;
  }
  WarnLaterFailure(console, "noted the backup " + name + " in " + JoinPath(profile, platform::kJournalFileName),
                   later);
}

}  // namespace wendax
