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
// Nothing here throws. Windows headers are included by the *_windows.cpp
// files of src/platform only, so that their macros never reach the rest of
// the code; what every system shares is in dialogs.cpp, files.cpp and
// lock.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_names.h"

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

// ---- When a saved file cannot be put in place ---------------------------------

// What to do when a completely written temporary file cannot be given its
// final name: give up and keep the temporary file (Abort), try again
// (Retry), give the temporary file up when the final name already holds the
// same contents, else keep it (Ignore), or give the save up and remove the
// temporary file (Discard: the caller reports the failure, and the final
// name is as it was). The question box answers Abort, Retry or Ignore.
enum class SaveFailureAnswer { Abort, Retry, Ignore, Discard };

// Decides, each time the final name cannot be given, with the path the
// saver names to the user. Whoever saves a file decides (the plug-in asks
// the user in a message box, the command-line tool answers for itself).
using SaveFailureDecision = std::function<SaveFailureAnswer(const std::string& path)>;

// ---- Abort / Retry / Ignore question ---------------------------------------

using QuestionHandler = std::function<SaveFailureAnswer(const std::string& text, const std::string& caption)>;

// Asks the user with an error icon and the buttons Abort, Retry (default) and
// Ignore, modal to the task. Without a handler: the real message box on
// Windows; elsewhere the text goes to stderr and the answer is Abort.
SaveFailureAnswer AskAbortRetryIgnore(const std::string& text, const std::string& caption);

QuestionHandler SetQuestionHandler(QuestionHandler handler);

// ---- Paths and files ---------------------------------------------------------

// The absolute form of path (GetFullPathNameA with a 260-character buffer on
// Windows; elsewhere the path made absolute against the current directory,
// with "." and ".." folded, links not resolved). An empty answer means the
// path could not be made absolute.
std::string FullPath(const std::string& path);

// True when something exists at path.
bool PathExists(const std::string& path);

// Whether something is at path: a file (or directory) is there, nothing is,
// or it cannot be told (the system's reason in error: no right to look, an
// I/O error). A caller that acts on the answer must not take "cannot tell"
// for either.
enum class Presence { Absent, Present, Unknown };
Presence LookFor(const std::string& path, std::error_code& error);

// The names in directory ("." and ".." left out), in no order. False with
// the system's reason when the directory cannot be read.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names, std::error_code& error);

// Makes the directory (its parent must exist) and flushes its parent to the
// disk, so that the new directory survives a power cut (on Windows the
// system keeps the new entry). False with the system's reason; error is
// file_exists when something is there already. When the parent cannot be
// flushed the directory stays, and the answer is false with that reason.
// An ownerOnly directory is made so (0700 on POSIX) in the same step: no
// other user can ever open it, not even for a moment after it is made.
bool MakeDirectory(const std::string& directory, std::error_code& error, bool ownerOnly = false);

// A step after a file was put in place that failed: the change is made, but
// may not survive a power cut, or a temporary file stayed behind. Empty when
// every step went well.
struct LaterFailure {
  // What failed: the directory's flush (the change may not survive a power
  // cut) or the removal of a temporary file (it is left behind).
  enum class Step { DirectoryFlush, TemporaryRemoval };
  Step step = Step::DirectoryFlush;
  std::string what;       // "the directory D could not be flushed to the disk"
  std::error_code reason;
  explicit operator bool() const { return static_cast<bool>(reason); }
  // "what: reason"
  std::string Text() const;
};

// What an export finds at its target before it writes anything. Nothing
// here opens the target, so a FIFO or a device never blocks the look.
struct TargetCheck {
  enum class Verdict {
    Free,            // nothing there: a new file is made
    RegularFile,     // a regular file that the user can read (and so check)
    Directory,
    NotRegular,      // a FIFO, a device, a socket
    ForeignLink,     // a symbolic link of another user in a sticky, world-writable directory
    Unreadable,      // a file the user cannot read: it may be a table
    Unknown,         // the system could not say (error holds why)
  };
  Verdict verdict = Verdict::Unknown;
  bool ownedByOther = false;  // the file (where links point) belongs to another user
  std::error_code error;
};
TargetCheck CheckTarget(const std::string& path);

// Flushes the stream's buffers and asks the system to put the file's
// contents on the disk. False when either step fails.
bool FlushToDisk(std::FILE* stream);

// Replaces `to` by `from` in one step (rename over it on POSIX, and the
// directory flushed; MoveFileExA with replace-existing and write-through on
// Windows). On failure nothing is changed, false is answered and error holds
// the system's reason. When the rename is made but the directory cannot be
// flushed, true is answered and later says so.
bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later);

// Gives the file at `from` the name `to`, which must be free: a file already
// at `to` is never replaced (error is then file_exists) and `from` keeps its
// name. One rename that refuses an existing name on POSIX (a hard link made
// and the old name removed where the file system lacks it); MoveFileExA
// without replace-existing on Windows. later as for ReplaceFile.
bool MoveToFreeName(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later);

// Whether only the running user can read the open file (a file that holds a
// secret): on POSIX the file must belong to the user and grant its group and
// others nothing; on Windows its access list is not looked at, and the
// answer is Private. Unknown with the system's reason when the file cannot be
// looked at.
enum class Privacy { Private, OtherOwner, OpenToOthers, Unknown };
Privacy PrivacyOf(std::FILE* stream, std::error_code& error);

// The reason of the last failed C runtime file call (errno), as an error code
// of the generic category.
std::error_code LastFileError();

// ---- Memory --------------------------------------------------------------------

// The size from which a buffer counts as large (PreferLargePages).
constexpr size_t kLargeBuffer = size_t{4} << 20;

// A hint for a large buffer about to be filled: its memory is mapped in
// large pages where the system grants them on request, so that filling it
// costs far fewer page faults. Smaller buffers, and systems without such
// pages, are left as they are; the buffer's contents never change.
void PreferLargePages(const void* data, size_t size);

// A part of a large buffer that is done with and never looked at again:
// the whole pages inside it go back to the system, and its bytes read as
// zero from then on (the buffer itself stays allocated). Where the system
// cannot, nothing happens.
void GiveBackPages(char* data, size_t size);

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
  // The number of names (hard links) the file has on its volume: st_nlink on
  // POSIX, nNumberOfLinks on Windows. A replacement by rename gives one name
  // a new file and leaves the others with the old one.
  uint64_t names = 0;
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

// Creates a new, empty file for writing beside `target`, named
// TemporaryName(target); when something is there already (a file a killed
// run left), under TemporaryName(target, random letters). The file is
// created exclusively and never through a symbolic link (O_CREAT | O_EXCL |
// O_NOFOLLOW): an existing file or link is never opened. When a file exists
// at `like`, the new file takes its permissions, owner, group and extended
// attributes (POSIX ACLs among them; on Windows its access list) before
// anything is written, and is never readable by more than its owner until
// then; when the owner or group cannot be given, the new file is removed and
// the call fails. Without a file at `like` the new file gets the
// permissions a new file gets.
//
// Answers the stream (binary, for writing and reading) with the name in
// tempPath, or null with the system's reason in error.
std::FILE* CreateTemporaryFile(const std::string& target, const std::string& like, std::string& tempPath,
                               std::error_code& error);

// Removes every temporary file of a save of target (either form of
// TemporaryName) that is a regular file of the running user: what killed
// saves of target left. Called after a save of target succeeded, by a writer
// that holds the target's lock, so no other run is writing it. Answers false
// with the reason (and the name in failedName) when one is there and cannot
// be removed; a directory that cannot be listed is left as it is.
bool RemoveStaleTemporaries(const std::string& target, std::string& failedName, std::error_code& error);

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

  // Makes the file readable by the running user alone (0600, owned by the
  // user; a document that holds passwords in the clear): Commit then refuses
  // (error operation_not_permitted) to replace a file of another user.
  // False with the system's reason when the file cannot be made so.
  bool MakePrivate(std::error_code& error);

  // Flushes the file to the disk, closes it and gives it its final name.
  // False with the system's reason when any step fails; the temporary file is
  // then removed and the final name left as it was. After success Later()
  // names a step after the renaming that failed, if one did.
  bool Commit(Naming naming, std::error_code& error);
  // The same, but when the complete file cannot be given its final name,
  // whenNamingFails decides (with `shownPath`): Retry, Abort (false; the
  // temporary file stays), Ignore (true when the final name already holds
  // the same contents, and the temporary file goes; else as Abort) or
  // Discard (as Commit without a decision). A failed flush or close always
  // removes the temporary file.
  bool Commit(Naming naming, std::error_code& error, const SaveFailureDecision& whenNamingFails,
              const std::string& shownPath);
  const LaterFailure& Later() const { return later_; }

  // The name of the final file (where links point) and of the temporary
  // file (empty before Open).
  const std::string& FinalPath() const { return finalPath_; }
  const std::string& TempPath() const { return tempPath_; }

  // Closes and removes the temporary file; the final name is not touched.
  void Abandon();
  // The same for a save whose writing failed: the file calls go through the
  // counted calls of file_calls.h, and a removal that fails is tried once
  // more.
  void Drop();

 private:
  std::FILE* stream_ = nullptr;
  std::string finalPath_;
  std::string tempPath_;
  bool private_ = false;
  LaterFailure later_;
};

// ---- Exclusive lock on a file ---------------------------------------------------

// Exclusive locks on files, held for the life of the object: flock on
// POSIX, LockFileEx on Windows. A lock belongs to the open file, so a second
// FileLock on the same file waits even inside one process; the system drops
// the locks when the process ends, however it ends.
//
// A lock holds what it locked: after each lock is taken, the path is looked
// at again, and when it no longer names the locked file (it was removed or
// replaced meanwhile) the lock is given up and taken anew on what the path
// names now. So a run that locks a file that another run replaces (a table
// saved) or removes (a lock file deleted by hand) never goes on holding a
// lock that no one else meets.
class FileLock {
 public:
  FileLock();
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Gives up what is held and takes the lock on the lock file at path (made
  // when missing, and left in place), trying again until `wait` has passed.
  // False when it is still held by someone else then (error is
  // resource_unavailable_try_again) or the file cannot be opened (the
  // system's reason: the directory's, when the file cannot be made there).
  bool Acquire(const std::string& path, std::chrono::milliseconds wait, std::error_code& error);
  // Takes, besides, the lock on the existing file at path (where links
  // point), as Acquire does; a missing file has nothing to lock (true). Two
  // paths that reach one file (hard or symbolic links) meet one lock. On
  // Windows only the lock file of Acquire is locked, and this answers true.
  bool AcquireAlso(const std::string& path, std::chrono::milliseconds wait, std::error_code& error);
  // Gives every lock up (also done by the destructor).
  void Release();
  bool Held() const;

  // One locked file (the platform's own).
  struct Impl;

 private:
  std::vector<std::unique_ptr<Impl>> held_;
};

// The id of the process that holds the lock file at path, as it noted it
// there (FileLock::Acquire notes it, Release takes it away); 0 when none is
// noted, the file cannot be read, or it is no plain file. Windows notes
// none. A hint for messages only: a run killed while it held the lock leaves
// its id until the next run takes the lock.
long LockHolder(const std::string& path);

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
