// The names of the files that Wendax makes beside a profile's table files,
// made and read in this one place:
//   the temporary file of a save   target + "_.tmp", or, when that is taken,
//                                  target + "_." + 8 letters or digits + ".tmp"
//   a backup of a file             file + ".YYYYMMDD-HHMMSS.bak", and
//                                  file + ".YYYYMMDD-HHMMSS-N.bak" (N >= 2) for
//                                  more within one second
//   the lock of a profile          "wendax.lock"
//   the journal of its backups     "wendax.journal"
// The table files' own names ("cnt.dtb") belong to the registry of tables;
// here they are the target a name was made from. Names are file names or
// paths: what comes before the marks above is the target as it was given.
// Nothing here looks at the disk.
#pragma once

#include <ctime>
#include <string>

namespace wendax {

namespace platform {

// The lock file that the tool's writers hold in a profile directory.
inline constexpr char kLockFileName[] = "wendax.lock";
// The journal in a profile directory of what made each backup.
inline constexpr char kJournalFileName[] = "wendax.journal";

// The letters of the second form of a temporary name.
inline constexpr size_t kTemporaryLetters = 8;

// The temporary file's name of a save of target: target + "_.tmp".
std::string TemporaryName(const std::string& target);
// The name of a save of target when TemporaryName(target) is taken:
// target + "_." + letters + ".tmp" (letters: kTemporaryLetters letters or
// digits).
std::string TemporaryName(const std::string& target, const std::string& letters);

// The backup of path made at local time `when`, the sequence-th within that
// second: path + ".YYYYMMDD-HHMMSS.bak" for 1, path + ".YYYYMMDD-HHMMSS-N.bak"
// for N from 2 on.
std::string BackupName(const std::string& path, std::time_t when, int sequence = 1);
// The same with the stamp given ("20261215-031500").
std::string BackupName(const std::string& path, const std::string& stamp, int sequence = 1);
// The pattern of a shell that matches the backups of table ("cnt.dtb.*.bak").
std::string BackupPattern(const std::string& table);

// What a name is, as ParseFileName reads it.
enum class FileNameKind {
  Other,      // none of the names below (a table file's name among them)
  Temporary,  // the temporary file of a save (either form)
  Backup,
  Lock,
  Journal,
};

struct ParsedFileName {
  FileNameKind kind = FileNameKind::Other;
  // Temporary: the name the save was to give it; Backup: the name of the
  // file it copies; empty for the others.
  std::string target;
  bool randomLetters = false;  // Temporary: the second form
  std::string stamp;           // Backup: "20261215-031500"
  int sequence = 1;            // Backup: 1, or the N of "-N"
};

// Reads name (a file name, or a path whose target part is then a path) as
// one of the names above. Other, with target empty, for any other name.
ParsedFileName ParseFileName(const std::string& name);

// True when name is a temporary file of a save of target, in either form.
bool IsTemporaryOf(const std::string& name, const std::string& target);
// True when name is a backup of table.
bool IsBackupOf(const std::string& name, const std::string& table);

}  // namespace platform

}  // namespace wendax
