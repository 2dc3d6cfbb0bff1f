// The backups of a profile's table files, as BackUpFile makes them beside
// the file it copies: "cnt.dtb.20261215-031500.bak", and
// "cnt.dtb.20261215-031500-2.bak" for a second one within that second (the
// names are made and read in platform/file_names.h); and the temporary files
// that stopped saves left beside them.
#pragma once

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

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

// The temporary files in directory that saves left behind when they were
// stopped, in either form of platform::TemporaryName: of a table file of the
// registry ("cnt.dtb_.tmp", "cnt.dtb_.QhQAGRHY.tmp") or of a backup of one
// ("cfg.dtb.20261215-031500.bak_.tmp"). Files of their own only, by name,
// sorted; empty, with error saying why, when the directory cannot be read.
std::vector<std::string> ListLeftOverTemporaries(const std::string& directory, std::error_code& error);

}  // namespace wendax
