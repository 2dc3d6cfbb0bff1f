// The backups of a profile's table files, as BackupFile makes them beside
// the file it copies: "cnt.dtb.20261215-031500.bak", and
// "cnt.dtb.20261215-031500-2.bak" for a second one within that second.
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
// The same; error names why the directory could not be read (the list is
// then empty).
std::vector<TableBackup> ListBackups(const std::string& directory, std::error_code& error);

}  // namespace wendax
