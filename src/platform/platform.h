// The operating-system calls of Wendax behind one small interface.
//
// On Windows these are the real calls (common dialogs, message box, full
// path, critical section, write-through file replacement). Elsewhere they are
// stand-ins: a full-path function, a question box that answers Abort, and a
// file dialog that answers "cancel". On every platform a test may install its
// own handler for the dialogs and the question box; the handler then answers
// instead of the real call.
//
// Nothing here throws. Windows headers are included by platform.cpp only, so
// that their macros never reach the rest of the code.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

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

// Replaces `to` by `from` in one step (rename over it on POSIX; MoveFileExA
// with replace-existing and write-through on Windows). On failure nothing is
// changed and false is answered.
bool ReplaceFile(const std::string& from, const std::string& to);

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
