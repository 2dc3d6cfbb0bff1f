// The operating-system calls of Wendax behind one small interface.
//
// On Windows these are the real calls (common dialogs, message box, full
// path, critical section, write-through file replacement, file identity,
// file lock); on POSIX the file services come from the system, and the
// dialogs are stand-ins: a question box that answers Abort and a file dialog
// that answers "cancel". On every platform a test may install its own handler
// for the dialogs and the question box; the handler then answers instead of
// the real call.
//
// Nothing here throws. Windows headers are included by platform.cpp only, so
// that their macros never reach the rest of the code.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

namespace wendax {

namespace platform {

// ---- File dialogs --------------------------------------------------------

enum class FileDialogKind { Open, Save };

// The fields of the common open/save dialog record that Wendax fills. The
// record handed to Windows is the 76-byte form; every field not named here is
// zero. The strings are borrowed for the duration of the call.
struct FileDialogSettings {
  uint32_t structSize = 76;
  uintptr_t ownerWindow = 0;       // window handle from the host
  const char* filter = nullptr;    // NUL-separated pairs, ends with an empty entry
  char* fileBuffer = nullptr;      // in: proposed name; out: the chosen path
  uint32_t fileBufferSize = 0;     // characters available in fileBuffer
  const char* initialDir = nullptr;
  const char* title = nullptr;
  uint32_t flags = 0;
  const char* defaultExt = nullptr;
};

// Answers true when the user chose a file; the path is then in fileBuffer.
// False means cancelled or failed; fileBuffer may have been touched.
using FileDialogHandler = std::function<bool(FileDialogKind, FileDialogSettings&)>;

// Shows the dialog: the installed handler when there is one, else the real
// dialog on Windows, else answers false (cancel).
bool ShowFileDialog(FileDialogKind kind, FileDialogSettings& settings);

// Installs a handler (an empty function restores the default). Returns the
// previous handler so that a scope can put it back.
FileDialogHandler SetFileDialogHandler(FileDialogHandler handler);

// ---- Abort / Retry / Ignore question ---------------------------------------

enum class BoxAnswer { Abort, Retry, Ignore };

using QuestionHandler = std::function<BoxAnswer(const std::string& text, const std::string& caption)>;

// Asks the user with an error icon and the buttons Abort, Retry (default) and
// Ignore, modal to the task. Without a handler: the real message box on
// Windows; elsewhere the text goes to stderr and the answer is Abort.
BoxAnswer AskAbortRetryIgnore(const std::string& text, const std::string& caption);

QuestionHandler SetQuestionHandler(QuestionHandler handler);

// ---- Paths and files ---------------------------------------------------------

// The absolute form of path (GetFullPathNameA with a 260-character buffer on
// Windows; elsewhere the path made absolute against the current directory,
// with "." and ".." folded, links not resolved). An empty answer means the
// path could not be made absolute.
std::string FullPath(const std::string& path);

// True when something exists at path.
bool PathExists(const std::string& path);

// Flushes the stream's buffers and asks the system to put the file's
// contents on the disk. False when either step fails.
bool FlushToDisk(std::FILE* stream);

// Replaces `to` by `from` in one step (rename over it on POSIX, and the
// directory flushed; MoveFileExA with replace-existing and write-through on
// Windows). On failure nothing is changed, false is answered and error holds
// the system's reason.
bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error);

// Gives the file at `from` the name `to`, which must be free: a file already
// at `to` is never replaced (error is then file_exists) and `from` keeps its
// name. A hard link made and the old name removed on POSIX (a plain rename
// where the file system has no hard links); MoveFileExA without
// replace-existing on Windows.
bool MoveToFreeName(const std::string& from, const std::string& to, std::error_code& error);

// The reason of the last failed C runtime file call (errno), as an error code
// of the generic category.
std::error_code LastFileError();

// ---- Where a file really is ----------------------------------------------------

// What names a file on its volume, whatever the path that reaches it: device
// and inode number on POSIX, volume serial number and file index on Windows
// (GetFileInformationByHandle). Hard links, symbolic links to the file or to
// a directory on the way, and any other spelling of the path give the same
// identity.
struct FileIdentity {
  bool exists = false;       // something could be reached and identified at the path
  bool isDirectory = false;
  uint64_t volume = 0;
  uint64_t index = 0;
};

// Identifies what is at path, following symbolic links. A path where nothing
// is (or that cannot be looked at) has exists false.
FileIdentity IdentifyFile(const std::string& path);

// True when both identities exist and name the same file.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// The file that a write to path changes: path itself, or, when path is a
// symbolic link, the path at the end of its chain of links (a relative link
// read against the directory of the link), so that replacing that file keeps
// the link. The chain may end where nothing exists yet. A chain that loops
// or is too long answers path itself. On Windows path itself.
std::string LinkTarget(const std::string& path);

// Creates a new, empty file for writing beside `target`, under the first
// name of target + "_" ... "_" + ".tmp" (one "_" more each time) at which
// nothing exists; an existing file is never opened. When a file exists at
// `like`, the new file takes its permissions, owner and group (on Windows its
// access list) before anything is written, and is never readable by more
// than its owner until then; when the owner or group cannot be given, the
// new file is removed and the call fails. Without a file at `like` the new
// file gets the permissions a new file gets.
//
// Answers the stream (binary, for writing and reading) with the name in tempPath, or null
// with the system's reason in error.
std::FILE* CreateTemporaryFile(const std::string& target, const std::string& like, std::string& tempPath,
                               std::error_code& error);

// A new file written under a temporary name beside its final name (see
// CreateTemporaryFile) and given the final name only when it is complete and
// on the disk. No reader ever finds a part of it under the final name; a
// failure, or a process killed on the way, leaves whatever was there before.
// When the final name is a symbolic link, the file it points to is the one
// replaced, and the link stays.
class StagedFile {
 public:
  StagedFile() = default;
  // Without a successful Commit: closes and removes the temporary file.
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Starts the file that is to be named finalPath, with the permissions,
  // owner and group of the file at like (when one exists). False with the
  // system's reason when the temporary file cannot be made.
  bool Open(const std::string& finalPath, const std::string& like, std::error_code& error);
  std::FILE* Stream() const { return stream_; }

  // How Commit gives the file its final name.
  enum class Naming {
    Replace,   // an earlier file there is replaced in one step
    FreeName,  // the name must be free; an existing file is never replaced
  };

  // Flushes the file to the disk, closes it and gives it its final name.
  // False with the system's reason when any step fails; the temporary file is
  // then removed and the final name left as it was.
  bool Commit(Naming naming, std::error_code& error);

  // Closes and removes the temporary file; the final name is not touched.
  void Abandon();

 private:
  std::FILE* stream_ = nullptr;
  std::string finalPath_;
  std::string tempPath_;
};

// ---- Exclusive lock on a file ---------------------------------------------------

// An exclusive lock on a lock file, held for the life of the object: flock on
// POSIX, LockFileEx on Windows. The lock belongs to the open file, so a second
// FileLock on the same file waits even inside one process; the system drops
// the lock when the process ends, however it ends. The lock file is created
// when missing and left in place.
class FileLock {
 public:
  FileLock();
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on the file at path, trying again until `wait` has passed.
  // False when it is still held by someone else then (error is
  // resource_unavailable_try_again) or the file cannot be opened (the
  // system's reason).
  bool Acquire(const std::string& path, std::chrono::milliseconds wait, std::error_code& error);
  // Gives the lock up (also done by the destructor).
  void Release();
  bool Held() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// ---- Recursive lock ------------------------------------------------------------

// A recursive lock: a critical section on Windows, a recursive mutex
// elsewhere. Not copyable.
class RecursiveLock {
 public:
  RecursiveLock();
  ~RecursiveLock();
  RecursiveLock(const RecursiveLock&) = delete;
  RecursiveLock& operator=(const RecursiveLock&) = delete;
  void Lock();
  void Unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Holds a RecursiveLock for the life of the guard.
class LockGuard {
 public:
  explicit LockGuard(RecursiveLock& lock) : lock_(lock) { lock_.Lock(); }
  ~LockGuard() { lock_.Unlock(); }
  LockGuard(const LockGuard&) = delete;
  LockGuard& operator=(const LockGuard&) = delete;

 private:
  RecursiveLock& lock_;
};

}  // namespace platform

}  // namespace wendax
