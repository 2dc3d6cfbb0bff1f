// What the platform's own files share among themselves: the pieces that
// differ by system (files_posix.cpp / files_windows.cpp, dialogs_*.cpp,
// lock_*.cpp) below the one interface of platform.h, and the helpers they all
// use. Nothing outside src/platform includes it. Every file call here is
// counted through file_calls.h, as every file call of Wendax is.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/platform.h"

namespace wendax {

namespace platform {

namespace parts {

// A reason as an error code of the generic category (EIO for 0).
std::error_code ErrnoError(int code);

// Counts one file call for a test's fault (see file_calls.h): true when the
// call is to fail, with the reason in errno.
inline bool Faulted(const char* call) { return CountFileCall(call) == CallFault::Fail; }

// Letters for the names no one can foretell.
std::string RandomLetters(size_t count);

// ---- Dialogs (dialogs_*.cpp): the system's own, asked when no handler is
// installed.
bool SystemFileDialog(FileDialogKind kind, FileDialogSettings& settings);
SaveFailureAnswer SystemAbortRetryIgnore(const std::string& text, const std::string& caption);

// ---- New files beside a target (files_*.cpp) ----

// What a new file takes over from the file it is to replace (the system's
// own record of it).
struct Original;

// Looks at the file at like (none when like is empty or nothing is there).
std::shared_ptr<const Original> LookAt(const std::string& like);

// Creates name for reading and writing, never an existing file nor through a
// symbolic link; only its owner may open it until it has the original's
// attributes. -1 with errno.
int CreateExclusive(const std::string& name, const Original& original);

// Gives the new file (fd, at name) what the original grants: owner, group,
// permissions and extended attributes, or its access list.
bool TakeAttributes(const Original& original, int fd, const std::string& name, std::error_code& error);

// The stream of the new file fd ("w+b"); null with errno.
std::FILE* StreamOf(int fd);

// Closes fd and removes the file at name.
void Discard(int fd, const std::string& name);

// Makes the open file readable by the running user alone (0600, owned by
// the user, no access list that grants more).
bool MakeOwnerOnly(std::FILE* stream, std::error_code& error);

// Removes the file at path, uncounted: the clean-up of a file given up,
// whose failure no one is told of. False when it stays.
bool RemoveName(const std::string& path);

// True when a file at path belongs to another user.
bool OwnedByOtherUser(const std::string& path);

// True when path itself (not where a link points) is a regular file of the
// running user: a file a save of the user may have left.
bool IsOwnRegularFile(const std::string& path);

// Windows only (files_windows.cpp): a reason of Windows (GetLastError) as the
// errno value that the C runtime gives for the same cause, so that every
// reason reads alike.
std::error_code Win32Error(unsigned long code);

// ---- Locks (lock_*.cpp) ----

// How often a held lock is tried again.
constexpr std::chrono::milliseconds kLockPoll(50);
void PauseBeforeRetry();

// One try to take a lock: taken, held by someone else, or failed.
enum class LockTry { Taken, Held, Failed };

// Takes the lock of one file into impl (see FileLock): opened, locked, and
// then checked to be still the file at path, all until deadline (lock.cpp).
bool LockOne(FileLock::Impl& impl, const std::string& path, bool create,
             std::chrono::steady_clock::time_point deadline, std::error_code& error);

}  // namespace parts

// One locked file: open only while its lock is held.
struct FileLock::Impl {
  intptr_t handle = -1;  // the file descriptor, or the file's HANDLE

  bool IsOpen() const { return handle != -1; }
  // Opens the file at path (made when create and missing).
  bool Open(const std::string& path, bool create, std::error_code& error);
  parts::LockTry TryLock(std::error_code& error);
  // True when path still names the file that is locked; false when it was
  // removed or replaced meanwhile (the lock is then taken anew).
  bool StillNamedBy(const std::string& path, std::error_code& error);
  void Unlock();
  void Close();
  // Notes the process's id in the locked file, when it is a lock file of the
  // user's own that nothing else names (a plain file, one link, a few bytes
  // at most), so that a run that waits can say for whom; and takes the note
  // away before the lock is given up. Nothing else is ever written.
  void NoteHolder();
  void ClearHolder();
  bool writable = false;  // opened for writing
  bool noted = false;     // the process's id is noted in it
};

}  // namespace platform

}  // namespace wendax
