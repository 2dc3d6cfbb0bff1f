// The backups of a profile's table files, as BackUpFile makes them beside
// the file it copies: "cnt.dtb.20261215-031500.bak", and
// "cnt.dtb.20261215-031500-2.bak" for a second one within that second (the
// names are made and read in platform/file_names.h); and the temporary files
// that stopped saves left beside them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tool_result.h"

namespace wendax {

struct TableBackup {
  std::string name;   // the file's name
  std::string path;   // the directory joined with the name
  int32_t table = 0;  // TABLE_SETTINGS (cfg.dtb) or TABLE_CONTACTS (cnt.dtb)
  std::string stamp;  // "20261215-031500": local time of the backup
  int sequence = 1;   // 1, or the N of "-N"

  // "2026-12-15 03:15:00"
  std::string Date() const;
  // The name of the table file it is a backup of ("cnt.dtb").
  std::string TableFileName() const;
};

// Reads a file name as a backup's name. False for any other name.
bool ParseBackupName(const std::string& name, TableBackup& backup);

// The backups in directory, newest first (by time, then sequence).
std::vector<TableBackup> ListBackups(const std::string& directory);
// The same; error names why the directory, or a backup's name in it, could
// not be looked at (the list is then empty).
std::vector<TableBackup> ListBackups(const std::string& directory, std::error_code& error);

// What made each backup: the runs that make a backup note in the profile's
// journal (platform::kJournalFileName) what they did after it, a line a
// backup: its name, a tab, and the run ("import of g.xml: 1 updated, 2
// added"), UTF-8. The journal only tells; a backup is a backup without it.

// Notes that the run `what` came after the backup backupName (a file name in
// directory). The journal is replaced whole in one step, as a table is
// (ReplaceWithBytes), keeping the notes of backups that are still there.
// Fails with the system's reason (text naming the journal) and the journal
// as it was; later as for ReplaceWithBytes.
Result NoteBackup(const std::string& directory, const std::string& backupName, const std::string& what,
                  platform::LaterFailure& later);

// The notes of the journal in directory: backup name -> what came after it.
// Empty when there is no journal; error says why one could not be read.
std::map<std::string, std::string> ReadBackupNotes(const std::string& directory, std::error_code& error);

// The temporary files in directory that saves left behind when they were
// stopped, in either form of platform::TemporaryName: of a table file of the
// registry ("cnt.dtb_.tmp", "cnt.dtb_.QhQAGRHY.tmp"), of a backup of one
// ("cfg.dtb.20261215-031500.bak_.tmp") or of the journal. Files of their own only, by name,
// sorted; empty, with error saying why, when the directory cannot be read.
std::vector<std::string> ListLeftOverTemporaries(const std::string& directory, std::error_code& error);

}  // namespace wendax
