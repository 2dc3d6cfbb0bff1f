// The files of a profile directory as the wendax tool handles them: paths,
// the directory's name, the backup copy made before a table file is
// replaced, and the lock that keeps to one writer at a time. Nothing here
// throws; what can fail answers a Result.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <system_error>

#include "platform/platform.h"
#include "tool_result.h"

namespace wendax {

// directory + separator + name (no separator added when directory already
// ends in one; both / and \ count on Windows).
std::string JoinPath(const std::string& directory, const std::string& name);

// The last component of path, trailing separators ignored; for a path that
// has none of its own ("", ".", "/") the last component of its full path.
std::string LastComponent(const std::string& path);

bool IsDirectory(const std::string& path);
bool IsRegularFile(const std::string& path);

// What is at path, looked at with the counted calls: nothing, a file, a
// directory, something else, or Unknown when the system cannot tell (its
// reason in `reason`: an I/O error, no right to look), which is no "absent".
enum class PathKind { Absent, File, Directory, Other, Unknown };
PathKind LookAt(const std::string& path, std::error_code& reason);

// A document or table file the user named must be a file: "cannot read P:
// no such file", or the system's reason when it cannot tell.
Result CheckReadableFile(const std::string& path);
// The profile directory the user named: "no profile directory P", or "cannot
// read the profile directory P: reason" when the system cannot tell.
Result CheckProfileDirectory(const std::string& profile);

// Creates directory and any missing parents, each flushed into its parent
// before the next (so that what is written in it survives a power cut with
// it). Fails when it cannot (text "cannot create the directory D: reason")
// or when something else than a directory is in the way ("D exists and is
// not a directory").
Result MakeDirectories(const std::string& directory);

// The first backup name for path at time `when` that nothing takes (no file,
// no link, dangling or not):
// platform::BackupName(path, when) (local time), then with the sequence 2,
// 3, ...
std::string BackupName(const std::string& path, std::time_t when);

// The whole file at path into bytes. Fails with the system's reason when it
// cannot be read (text "cannot read P: reason").
Result ReadWholeFile(const std::string& path, std::string& bytes);

// A file's bytes in short: their number and a hash of them. Two looks at a
// file give equal prints when it held the same bytes both times.
struct FileFingerprint {
  uint64_t size = 0;
  uint64_t hash = 0;
  bool operator==(const FileFingerprint& other) const { return size == other.size && hash == other.hash; }
  bool operator!=(const FileFingerprint& other) const { return !(*this == other); }
};

// The print of the file at path, read through as ReadWholeFile reads it
// (fails as it does), without holding its bytes.
Result FingerprintFile(const std::string& path, FileFingerprint& print);

// Replaces the file at path by one holding bytes, in one step: the bytes go
// to a temporary file beside it with the permissions, owner and group of the
// file, flushed to the disk, which then takes its place (where a symbolic
// link points, the link staying). Fails with the system's reason (text
// "cannot replace P: reason"), and path as it was, when that fails. After
// success, later names a step after the replacement that failed (see
// platform::LaterFailure), and a temporary file that a killed save of path
// left is removed.
Result ReplaceWithBytes(const std::string& path, const std::string& bytes, platform::LaterFailure& later);

// A directory of the run's own under the system's temporary directory, that
// only its user may enter (made so in one step), named wendax-UID-PID (the
// user's and the process's number). Removed with its contents when the
// object ends; a removal that fails is handed to the object's whenLeft. A
// directory that a killed run of the same user left (its process no longer
// there) is removed by the next Make; one of another user, one that others
// may enter, or one of a process that still runs is left alone.
class PrivateDirectory {
 public:
  // Told what could not be removed ("P: reason", P the path left behind).
  using WhenLeft = std::function<void(const std::string& left)>;

  PrivateDirectory() = default;
  explicit PrivateDirectory(WhenLeft whenLeft) : whenLeft_(std::move(whenLeft)) {}
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  // Makes the directory. Fails when it cannot, the text saying what was
  // missing ("no temporary directory", "cannot make a directory in T:
  // reason").
  Result Make();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  WhenLeft whenLeft_;
};

// Copies the file at path, byte for byte, to BackupName(path, now): written
// under a temporary name with the permissions, owner and group of the file,
// flushed to the disk and only then given its name, so a ".bak" is always
// whole, even when the process is killed on the way; an existing backup is
// never overwritten. Done with the backup's path in backupPath (later as for
// ReplaceWithBytes); else fails with the system's reason, a text naming the
// file that could not be read or written, and no backup left behind.
Result BackUpFile(const std::string& path, std::string& backupPath, platform::LaterFailure& later);

// The lock file that the tool's writers hold in a profile directory.
inline constexpr const char* kProfileLockName = platform::kLockFileName;

// How long a run waits for a profile whose lock another run holds:
// 10 seconds, unless a test shortened it.
std::chrono::milliseconds& ProfileLockWait();

// Takes the exclusive lock of the profile in directory (its lock file
// kProfileLockName, made when missing), and the locks of its table files
// themselves (in the order of their identity), waiting ProfileLockWait() at
// most while another run holds one. Two profiles whose tables are one file
// (linked) so meet one lock. Fails with a one-line text: Busy when another
// run held a lock all the while (the text names the file and the wait),
// Failed when a lock file cannot be opened (with the system's reason).
// waiting, when given, is told one line ("waiting for another wendax run
// (pid N) to finish…") when another run holds the profile's lock file, before
// the wait.
Result LockProfile(platform::FileLock& lock, const std::string& directory,
                   const std::function<void(const std::string& line)>& waiting = nullptr);

}  // namespace wendax
