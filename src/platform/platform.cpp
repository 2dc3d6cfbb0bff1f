#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// windows.h maps ReplaceFile to ReplaceFileA; platform::ReplaceFile is ours.
#undef ReplaceFile
#else
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#endif

namespace wendax {

namespace platform {

namespace {
FileDialogHandler& DialogHandler() {
  static FileDialogHandler handler;
  return handler;
}
QuestionHandler& QuestionBoxHandler() {
  static QuestionHandler handler;
  return handler;
}
}  // namespace

FileDialogHandler SetFileDialogHandler(FileDialogHandler handler) {
  FileDialogHandler previous = std::move(DialogHandler());
  DialogHandler() = std::move(handler);
  return previous;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler) {
  QuestionHandler previous = std::move(QuestionBoxHandler());
  QuestionBoxHandler() = std::move(handler);
  return previous;
}

bool ShowFileDialog(FileDialogKind kind, FileDialogSettings& settings) {
  if (DialogHandler()) return DialogHandler()(kind, settings);
#ifdef _WIN32
  OPENFILENAMEA ofn;
  ZeroMemory(&ofn, sizeof ofn);
  // The 76-byte form of the record, without the fields that later Windows
  // versions appended; every Windows accepts it.
  ofn.lStructSize = settings.structSize;
  ofn.hwndOwner = reinterpret_cast<HWND>(settings.ownerWindow);
  ofn.lpstrFilter = settings.filter;
  ofn.lpstrFile = settings.fileBuffer;
  ofn.nMaxFile = settings.fileBufferSize;
  ofn.lpstrInitialDir = settings.initialDir;
  ofn.lpstrTitle = settings.title;
  ofn.Flags = settings.flags;
  ofn.lpstrDefExt = settings.defaultExt;
  BOOL chosen = kind == FileDialogKind::Save ? GetSaveFileNameA(&ofn) : GetOpenFileNameA(&ofn);
  return chosen != FALSE;
#else
  (void)kind;
  (void)settings;
  return false;
#endif
}

BoxAnswer AskAbortRetryIgnore(const std::string& text, const std::string& caption) {
  if (QuestionBoxHandler()) return QuestionBoxHandler()(text, caption);
#ifdef _WIN32
  int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(),
                           MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_DEFBUTTON2 | MB_TASKMODAL);
  if (answer == IDRETRY) return BoxAnswer::Retry;
  if (answer == IDIGNORE) return BoxAnswer::Ignore;
  return BoxAnswer::Abort;
#else
  std::fprintf(stderr, "%s: %s (answered Abort)\n", caption.c_str(), text.c_str());
  return BoxAnswer::Abort;
#endif
}

std::string FullPath(const std::string& path) {
#ifdef _WIN32
  char buffer[260];
  DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
  if (n == 0 || n >= sizeof buffer) return std::string();
  return std::string(buffer, n);
#else
  if (path.empty()) return std::string();
  std::string joined;
  if (path[0] == '/') {
    joined = path;
  } else {
    std::vector<char> cwd(4096);
    if (!getcwd(cwd.data(), cwd.size())) return std::string();
    joined = std::string(cwd.data()) + "/" + path;
  }
  // Fold ".", ".." and repeated separators; keep a trailing separator.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < joined.size()) {
    size_t j = joined.find('/', i);
    if (j == std::string::npos) j = joined.size();
    std::string part = joined.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  if (result.empty()) result = "/";
  else if (joined.back() == '/') result += "/";
  return result;
#endif
}

bool PathExists(const std::string& path) {
#ifdef _WIN32
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  struct stat st;
  return stat(path.c_str(), &st) == 0;
#endif
}

bool FlushToDisk(std::FILE* stream) {
  if (std::fflush(stream) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(stream)) == 0;
#else
  return fsync(fileno(stream)) == 0;
#endif
}

namespace {

std::error_code ErrnoError(int code) {
  return std::error_code(code != 0 ? code : EIO, std::generic_category());
}

#ifdef _WIN32
// The reasons a file call of Windows gives, as the errno values that the C
// runtime uses for the same causes, so that every reason reads alike.
std::error_code Win32Error(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
      return ErrnoError(ENOENT);
    case ERROR_ACCESS_DENIED: return ErrnoError(EACCES);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
      return ErrnoError(EBUSY);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrnoError(ENOSPC);
    case ERROR_WRITE_PROTECT: return ErrnoError(EROFS);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrnoError(EEXIST);
    case ERROR_FILENAME_EXCED_RANGE: return ErrnoError(ENAMETOOLONG);
    default: return ErrnoError(EIO);
  }
}

// What a new file takes over from the file it is to replace.
struct Original {
  bool exists = false;
  std::string path;
};

Original LookAt(const std::string& like) {
  Original original;
  original.exists = !like.empty() && GetFileAttributesA(like.c_str()) != INVALID_FILE_ATTRIBUTES;
  original.path = like;
  return original;
}

// Creates name, never an existing file.
int CreateExclusive(const std::string& name, const Original&) {
  return _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Gives the new file the access list of the original: the list is what
// decides who may read a file on Windows. When it cannot be copied the new
// file keeps the one it inherited from its directory, as any new file.
bool TakeAttributes(const Original& original, int, const std::string& name, std::error_code&) {
  if (!original.exists) return true;
  DWORD needed = 0;
  GetFileSecurityA(original.path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return true;
  std::vector<char> descriptor(needed);
  if (GetFileSecurityA(original.path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)) {
    SetFileSecurityA(name.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
  }
  return true;
}

std::FILE* StreamOf(int fd) { return _fdopen(fd, "w+b"); }

void Discard(int fd, const std::string& name) {
  _close(fd);
  _unlink(name.c_str());
}
#else
// Makes a rename or a new name in the directory of path last across a power
// cut. A directory that cannot be flushed is no failure: the name is in place
// for every reader already.
void FlushDirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = open(directory.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// What a new file takes over from the file it is to replace.
struct Original {
  bool exists = false;
  struct stat attributes;
};

Original LookAt(const std::string& like) {
  Original original;
  original.exists = !like.empty() && stat(like.c_str(), &original.attributes) == 0;
  return original;
}

// Creates name, never an existing file; O_EXCL also refuses a symbolic link at
// the name, dangling or not. Only its owner may open it until it has the
// original's attributes.
int CreateExclusive(const std::string& name, const Original& original) {
  return open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, original.exists ? 0600 : 0666);
}

// Gives the new file fd the owner, group and permissions of the original.
bool TakeAttributes(const Original& original, int fd, const std::string&, std::error_code& error) {
  if (!original.exists) return true;
  const struct stat& like = original.attributes;
  struct stat own;
  if (fstat(fd, &own) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  if ((own.st_uid != like.st_uid || own.st_gid != like.st_gid) && fchown(fd, like.st_uid, like.st_gid) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  // After fchown, which may clear the set-id bits.
  if (fchmod(fd, like.st_mode & 07777) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  return true;
}

std::FILE* StreamOf(int fd) { return fdopen(fd, "w+b"); }

void Discard(int fd, const std::string& name) {
  close(fd);
  unlink(name.c_str());
}
#endif

}  // namespace

bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error) {
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  error = Win32Error(GetLastError());
  return false;
#else
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  FlushDirectoryOf(to);
  return true;
#endif
}

bool MoveToFreeName(const std::string& from, const std::string& to, std::error_code& error) {
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  error = Win32Error(GetLastError());
  return false;
#else
  if (link(from.c_str(), to.c_str()) == 0) {
    unlink(from.c_str());
    FlushDirectoryOf(to);
    return true;
  }
  const int reason = errno;
  const bool noHardLinks = reason == EPERM || reason == ENOTSUP || reason == EOPNOTSUPP ||
                           reason == EMLINK || reason == ENOSYS;
  if (!noHardLinks) {
    error = ErrnoError(reason);
    return false;
  }
  struct stat st;
  if (lstat(to.c_str(), &st) == 0) {
    error = ErrnoError(EEXIST);
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  FlushDirectoryOf(to);
  return true;
#endif
}

std::error_code LastFileError() { return ErrnoError(errno); }

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  if (path.empty()) return identity;
#ifdef _WIN32
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    identity.exists = true;
    identity.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  }
  CloseHandle(handle);
#else
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return identity;
  identity.exists = true;
  identity.isDirectory = S_ISDIR(st.st_mode);
  identity.volume = static_cast<uint64_t>(st.st_dev);
  identity.index = static_cast<uint64_t>(st.st_ino);
#endif
  return identity;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.exists && b.exists && a.volume == b.volume && a.index == b.index;
}

std::string LinkTarget(const std::string& path) {
#ifdef _WIN32
  return path;
#else
  constexpr int kMostLinks = 40;  // as the system follows them
  std::string current = path;
  for (int hop = 0; hop < kMostLinks; ++hop) {
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t n = readlink(current.c_str(), buffer.data(), buffer.size());
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return path;
    std::string next(buffer.data(), static_cast<size_t>(n));
    if (next[0] != '/') {
      const size_t slash = current.rfind('/');
      if (slash != std::string::npos) next = current.substr(0, slash + 1) + next;
    }
    current = next;
  }
  return path;
#endif
}

std::FILE* CreateTemporaryFile(const std::string& target, const std::string& like, std::string& tempPath,
                               std::error_code& error) {
  const Original original = LookAt(like);
  std::string candidate = target;
  for (;;) {
    candidate += "_";
    const std::string name = candidate + ".tmp";
    const int fd = CreateExclusive(name, original);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = ErrnoError(errno);
      return nullptr;
    }
    std::FILE* stream = nullptr;
    if (TakeAttributes(original, fd, name, error)) {
      stream = StreamOf(fd);
      if (stream == nullptr) error = ErrnoError(errno);
    }
    if (stream == nullptr) {
      Discard(fd, name);
      return nullptr;
    }
    tempPath = name;
    return stream;
  }
}

// ---- Staged file -------------------------------------------------------------------

StagedFile::~StagedFile() { Abandon(); }

void StagedFile::Abandon() {
  if (stream_ == nullptr) return;
  std::fclose(stream_);
  stream_ = nullptr;
  std::remove(tempPath_.c_str());
}

bool StagedFile::Open(const std::string& finalPath, const std::string& like, std::error_code& error) {
  Abandon();
  finalPath_ = LinkTarget(finalPath);
  stream_ = CreateTemporaryFile(finalPath_, like, tempPath_, error);
  return stream_ != nullptr;
}

bool StagedFile::Commit(Naming naming, std::error_code& error) {
  if (stream_ == nullptr) {
    error = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  bool written = FlushToDisk(stream_);
  if (!written) error = LastFileError();
  if (std::fclose(stream_) != 0 && written) {
    error = LastFileError();
    written = false;
  }
  stream_ = nullptr;
  const bool named = written && (naming == Naming::Replace ? ReplaceFile(tempPath_, finalPath_, error)
                                                           : MoveToFreeName(tempPath_, finalPath_, error));
  if (!named) std::remove(tempPath_.c_str());
  return named;
}

// ---- Recursive lock ----------------------------------------------------------------

#ifdef _WIN32
struct RecursiveLock::Impl {
  CRITICAL_SECTION section;
};
RecursiveLock::RecursiveLock() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&impl_->section); }
void RecursiveLock::Lock() { EnterCriticalSection(&impl_->section); }
void RecursiveLock::Unlock() { LeaveCriticalSection(&impl_->section); }
#else
struct RecursiveLock::Impl {
  std::recursive_mutex mutex;
};
RecursiveLock::RecursiveLock() : impl_(new Impl) {}
RecursiveLock::~RecursiveLock() = default;
void RecursiveLock::Lock() { impl_->mutex.lock(); }
void RecursiveLock::Unlock() { impl_->mutex.unlock(); }
#endif


// ---- File lock ---------------------------------------------------------------------

namespace {
// How often a held lock is tried again.
constexpr std::chrono::milliseconds kLockPoll(50);

// One try to take a lock: taken, held by someone else, or failed.
enum class LockTry { Taken, Held, Failed };

void PauseBeforeRetry() {
#ifdef _WIN32
  Sleep(static_cast<DWORD>(kLockPoll.count()));
#else
  std::this_thread::sleep_for(kLockPoll);
#endif
}
}  // namespace

// The lock file of a FileLock: open only while the lock is held.
#ifdef _WIN32
struct FileLock::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;

  bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
  bool Open(const std::string& path, std::error_code& error) {
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = Win32Error(GetLastError());
    return IsOpen();
  }
  LockTry TryLock(std::error_code& error) {
    OVERLAPPED at;
    ZeroMemory(&at, sizeof at);
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return LockTry::Taken;
    const DWORD reason = GetLastError();
    if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return LockTry::Held;
    error = Win32Error(reason);
    return LockTry::Failed;
  }
  void Unlock() {
    OVERLAPPED at;
    ZeroMemory(&at, sizeof at);
    UnlockFileEx(handle, 0, 1, 0, &at);
  }
  void Close() {
    CloseHandle(handle);
    handle = INVALID_HANDLE_VALUE;
  }
};
#else
struct FileLock::Impl {
  int fd = -1;

  bool IsOpen() const { return fd >= 0; }
  bool Open(const std::string& path, std::error_code& error) {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // another's lock file
    if (fd < 0) error = ErrnoError(errno);
    return IsOpen();
  }
  LockTry TryLock(std::error_code& error) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::Taken;
    const int reason = errno;
    if (reason == EWOULDBLOCK || reason == EINTR) return LockTry::Held;
    error = ErrnoError(reason);
    return LockTry::Failed;
  }
  void Unlock() { flock(fd, LOCK_UN); }
  void Close() {
    close(fd);
    fd = -1;
  }
};
#endif

FileLock::FileLock() : impl_(new Impl) {}
FileLock::~FileLock() { Release(); }

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait, std::error_code& error) {
  Release();
  const auto deadline = std::chrono::steady_clock::now() + wait;
  if (!impl_->Open(path, error)) return false;
  for (;;) {
    const LockTry attempt = impl_->TryLock(error);
    if (attempt == LockTry::Taken) return true;
    const bool waitedEnough = attempt == LockTry::Held && std::chrono::steady_clock::now() >= deadline;
    if (waitedEnough) error = std::make_error_code(std::errc::resource_unavailable_try_again);
    if (attempt == LockTry::Failed || waitedEnough) {
      impl_->Close();
      return false;
    }
    PauseBeforeRetry();
  }
}

void FileLock::Release() {
  if (!impl_->IsOpen()) return;
  impl_->Unlock();
  impl_->Close();
}

bool FileLock::Held() const { return impl_->IsOpen(); }

}  // namespace platform

}  // namespace wendax
