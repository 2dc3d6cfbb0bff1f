#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "platform/file_calls.h"

#ifdef _WIN32
#include <windows.h>
#include <commdlg.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// windows.h maps ReplaceFile to ReplaceFileA; platform::ReplaceFile is ours.
#undef ReplaceFile
#else
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

namespace {

std::error_code ErrnoError(int code) {
  return std::error_code(code != 0 ? code : EIO, std::generic_category());
}

// Counts one file call for a test's fault (see file_calls.h): true when the
// call is to fail, with the reason in errno.
bool Faulted(const char* call) { return CountFileCall(call) == CallFault::Fail; }

#ifndef _WIN32
// The directory part of path ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}
#endif

// Letters for the names no one can foretell.
std::string RandomLetters(size_t count) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string letters;
  for (size_t i = 0; i < count; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace

std::string LaterFailure::Text() const { return what + ": " + reason.message(); }

bool PathExists(const std::string& path) {
  std::error_code ignored;
  return LookFor(path, ignored) == Presence::Present;
}

Presence LookFor(const std::string& path, std::error_code& error) {
  if (Faulted("stat")) {
    error = ErrnoError(errno);
    return Presence::Unknown;
  }
#ifdef _WIN32
  if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Presence::Present;
  const DWORD reason = GetLastError();
  if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) return Presence::Absent;
  error = ErrnoError(EIO);
  return Presence::Unknown;
#else
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return Presence::Present;
  if (errno == ENOENT || errno == ENOTDIR) return Presence::Absent;
  error = ErrnoError(errno);
  return Presence::Unknown;
#endif
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names, std::error_code& error) {
  names.clear();
  if (Faulted("readdir")) {
    error = ErrnoError(errno);
    return false;
  }
#ifdef _WIN32
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((directory + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = ErrnoError(GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : ENOENT);
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return true;
#else
  DIR* listing = opendir(directory.c_str());
  if (listing == nullptr) {
    error = ErrnoError(errno);
    return false;
  }
  errno = 0;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  const int reason = errno;
  closedir(listing);
  if (reason != 0) {
    error = ErrnoError(reason);
    return false;
  }
  return true;
#endif
}

bool MakeDirectory(const std::string& directory, std::error_code& error) {
  if (Faulted("mkdir")) {
    error = ErrnoError(errno);
    return false;
  }
#ifdef _WIN32
  if (CreateDirectoryA(directory.c_str(), nullptr)) return true;
  error = GetLastError() == ERROR_ALREADY_EXISTS ? ErrnoError(EEXIST) : ErrnoError(ENOENT);
  return false;
#else
  if (mkdir(directory.c_str(), 0777) == 0) return true;
  error = ErrnoError(errno);
  return false;
#endif
}

bool FlushToDisk(std::FILE* stream) {
  if (!FlushStream(stream) || Faulted("fsync")) return false;
#ifdef _WIN32
  return _commit(_fileno(stream)) == 0;
#else
  return fsync(fileno(stream)) == 0;
#endif
}

namespace {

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
  if (Faulted("open")) return -1;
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
// cut. The name is in place for every reader already when this fails; the
// caller says that it may not survive a power cut.
void FlushDirectoryOf(const std::string& path, LaterFailure& later) {
  const std::string directory = DirectoryOf(path);
  int fd = -1;
  if (!Faulted("open")) fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    const bool synced = !Faulted("fsync") && fsync(fd) == 0;
    const int reason = errno;
    close(fd);
    // A directory that the system cannot flush at all (EINVAL) is flushed
    // with its files.
    if (synced || reason == EINVAL) return;
    errno = reason;
  }
  later.what = "the directory " + directory + " could not be flushed to the disk";
  later.reason = ErrnoError(errno);
}

// What a new file takes over from the file it is to replace.
struct Original {
  bool exists = false;
  std::string path;
  struct stat attributes;
};

Original LookAt(const std::string& like) {
  Original original;
  original.path = like;
  original.exists = !like.empty() && !Faulted("stat") && stat(like.c_str(), &original.attributes) == 0;
  return original;
}

// Creates name, never an existing file nor through a symbolic link
// (O_EXCL refuses any link at the name, dangling or not; O_NOFOLLOW says so
// twice). Only its owner may open it until it has the original's attributes.
int CreateExclusive(const std::string& name, const Original& original) {
  if (Faulted("open")) return -1;
  return open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, original.exists ? 0600 : 0666);
}

// Copies every extended attribute of the original that the user may read
// onto fd: the POSIX ACL (system.posix_acl_access) among them, so that a
// replaced file grants no more and no less than before. Attributes of the
// system's own namespaces that the user may not set (security., trusted.)
// are left to the system.
bool CopyExtendedAttributes(const Original& original, int fd, std::error_code& error) {
  if (Faulted("listxattr")) {
    error = ErrnoError(errno);
    return false;
  }
  ssize_t size = listxattr(original.path.c_str(), nullptr, 0);
  if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return true;  // no attributes on this file system
  if (size <= 0) {
    if (size == 0) return true;
    error = ErrnoError(errno);
    return false;
  }
  std::vector<char> names(static_cast<size_t>(size));
  size = listxattr(original.path.c_str(), names.data(), names.size());
  if (size < 0) {
    error = ErrnoError(errno);
    return false;
  }
  std::vector<char> value;
  for (size_t at = 0; at < static_cast<size_t>(size);) {
    const std::string name = names.data() + at;
    at += name.size() + 1;
    const bool mustKeep = name.rfind("system.", 0) == 0 || name.rfind("user.", 0) == 0;
    ssize_t length = getxattr(original.path.c_str(), name.c_str(), nullptr, 0);
    if (length >= 0) {
      value.resize(static_cast<size_t>(length) + 1);
      length = getxattr(original.path.c_str(), name.c_str(), value.data(), value.size());
    }
    const bool copied = length >= 0 && !Faulted("setxattr") &&
                        fsetxattr(fd, name.c_str(), value.data(), static_cast<size_t>(length), 0) == 0;
    if (!copied && mustKeep) {
      error = ErrnoError(errno);
      return false;
    }
  }
  return true;
}

// Gives the new file fd the owner, group, permissions and extended
// attributes of the original.
bool TakeAttributes(const Original& original, int fd, const std::string&, std::error_code& error) {
  if (!original.exists) return true;
  const struct stat& like = original.attributes;
  struct stat own;
  if (Faulted("fstat") || fstat(fd, &own) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  if ((own.st_uid != like.st_uid || own.st_gid != like.st_gid) &&
      (Faulted("fchown") || fchown(fd, like.st_uid, like.st_gid) != 0)) {
    error = ErrnoError(errno);
    return false;
  }
  // After fchown, which may clear the set-id bits.
  if (Faulted("fchmod") || fchmod(fd, like.st_mode & 07777) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  return CopyExtendedAttributes(original, fd, error);
}

std::FILE* StreamOf(int fd) { return fdopen(fd, "w+b"); }

void Discard(int fd, const std::string& name) {
  close(fd);
  unlink(name.c_str());
}
#endif

}  // namespace

bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later) {
  later = LaterFailure();
  if (Faulted("rename")) {
    error = ErrnoError(errno);
    return false;
  }
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  error = Win32Error(GetLastError());
  return false;
#else
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  FlushDirectoryOf(to, later);
  return true;
#endif
}

bool MoveToFreeName(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later) {
  later = LaterFailure();
  if (Faulted("rename")) {
    error = ErrnoError(errno);
    return false;
  }
#ifdef _WIN32
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  error = Win32Error(GetLastError());
  return false;
#else
#ifdef RENAME_NOREPLACE
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    FlushDirectoryOf(to, later);
    return true;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    error = ErrnoError(errno);
    return false;
  }
#endif
  // A file system without that rename: a hard link at the free name, then
  // the temporary name removed.
  if (link(from.c_str(), to.c_str()) == 0) {
    if (unlink(from.c_str()) != 0) {
      later.what = "the temporary file " + from + " could not be removed";
      later.reason = ErrnoError(errno);
    }
    if (!later) FlushDirectoryOf(to, later);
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
  FlushDirectoryOf(to, later);
  return true;
#endif
}

std::error_code LastFileError() { return ErrnoError(errno); }

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  if (path.empty() || Faulted("stat")) return identity;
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

TargetCheck CheckTarget(const std::string& path) {
  TargetCheck check;
  using Verdict = TargetCheck::Verdict;
  if (Faulted("stat")) {
    check.error = ErrnoError(errno);
    return check;
  }
#ifdef _WIN32
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD reason = GetLastError();
    if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) {
      check.verdict = Verdict::Free;
    } else {
      check.error = Win32Error(reason);
    }
    return check;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    check.verdict = Verdict::Directory;
    return check;
  }
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    check.verdict = Verdict::Unreadable;
    check.error = Win32Error(GetLastError());
    return check;
  }
  const DWORD type = GetFileType(handle);
  CloseHandle(handle);
  check.verdict = type == FILE_TYPE_DISK ? Verdict::RegularFile : Verdict::NotRegular;
  return check;
#else
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) {
      check.verdict = Verdict::Free;
    } else {
      check.error = ErrnoError(errno);
    }
    return check;
  }
  if (S_ISLNK(link.st_mode)) {
    // The rule of the kernel's protected_symlinks: in a sticky directory that
    // everyone may write, a link is followed only for its owner or the
    // directory's.
    struct stat directory;
    if (stat(DirectoryOf(path).c_str(), &directory) != 0) {
      check.error = ErrnoError(errno);
      return check;
    }
    const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
    if (shared && link.st_uid != geteuid() && link.st_uid != directory.st_uid) {
      check.verdict = Verdict::ForeignLink;
      return check;
    }
  }
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      check.verdict = Verdict::Free;  // a link that points nowhere yet
    } else {
      check.error = ErrnoError(errno);
    }
    return check;
  }
  check.ownedByOther = st.st_uid != geteuid();
  if (S_ISDIR(st.st_mode)) {
    check.verdict = Verdict::Directory;
    return check;
  }
  if (!S_ISREG(st.st_mode)) {
    check.verdict = Verdict::NotRegular;
    return check;
  }
  // Opened without blocking and without being followed by anything: only to
  // see that it can be read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    check.verdict = Verdict::Unreadable;
    check.error = ErrnoError(errno);
    return check;
  }
  close(fd);
  check.verdict = Verdict::RegularFile;
  return check;
#endif
}

std::string TemporaryName(const std::string& target) { return target + "_.tmp"; }

std::FILE* CreateTemporaryFile(const std::string& target, const std::string& like, std::string& tempPath,
                               std::error_code& error) {
  const Original original = LookAt(like);
  constexpr int kAttempts = 100;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // The plain name first; when a killed run left a file there, a name no
    // one can foretell.
    const std::string name = attempt == 0 ? TemporaryName(target) : target + "_." + RandomLetters(8) + ".tmp";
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
  error = ErrnoError(EEXIST);
  return nullptr;
}

bool RemoveStaleTemporary(const std::string& target, std::error_code& error) {
  const std::string name = TemporaryName(target);
#ifdef _WIN32
  if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  return RemoveFile(name, error);
#else
  struct stat st;
  if (Faulted("stat") || lstat(name.c_str(), &st) != 0) return true;  // nothing there, or nothing to be sure of
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid()) return true;
  return RemoveFile(name, error);
#endif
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
  private_ = false;
  later_ = LaterFailure();
  finalPath_ = LinkTarget(finalPath);
  stream_ = CreateTemporaryFile(finalPath_, like, tempPath_, error);
  return stream_ != nullptr;
}

bool StagedFile::MakePrivate(std::error_code& error) {
  if (stream_ == nullptr) {
    error = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  private_ = true;
#ifndef _WIN32
  const int fd = fileno(stream_);
  struct stat own;
  if (Faulted("fstat") || fstat(fd, &own) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  if ((own.st_uid != geteuid() || own.st_gid != getegid()) &&
      (Faulted("fchown") || fchown(fd, geteuid(), getegid()) != 0)) {
    error = ErrnoError(errno);
    return false;
  }
  if (Faulted("fchmod") || fchmod(fd, 0600) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  // An access list copied from the earlier file would grant others more.
  if (fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP) {
    error = ErrnoError(errno);
    return false;
  }
#endif
  return true;
}

bool StagedFile::Commit(Naming naming, std::error_code& error) {
  if (stream_ == nullptr) {
    error = std::make_error_code(std::errc::bad_file_descriptor);
    return false;
  }
  bool written = FlushToDisk(stream_);
  if (!written) error = LastFileError();
  if (!CloseStream(stream_) && written) {
    error = LastFileError();
    written = false;
  }
  stream_ = nullptr;
#ifndef _WIN32
  if (written && private_) {
    // A private file never replaces a file of another user.
    struct stat there;
    if (stat(finalPath_.c_str(), &there) == 0 && there.st_uid != geteuid()) {
      error = std::make_error_code(std::errc::operation_not_permitted);
      written = false;
    }
  }
#endif
  const bool named = written && (naming == Naming::Replace ? ReplaceFile(tempPath_, finalPath_, error, later_)
                                                           : MoveToFreeName(tempPath_, finalPath_, error, later_));
  if (!named) {
    std::error_code ignored;
    if (!RemoveFile(tempPath_, ignored)) RemoveFile(tempPath_, ignored);  // once more, when a call failed
  }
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

// One locked file: open only while its lock is held.
#ifdef _WIN32
struct FileLock::Impl {
  HANDLE handle = INVALID_HANDLE_VALUE;

  bool IsOpen() const { return handle != INVALID_HANDLE_VALUE; }
  bool Open(const std::string& path, bool create, std::error_code& error) {
    if (Faulted("open")) {
      error = ErrnoError(errno);
      return false;
    }
    handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) error = Win32Error(GetLastError());
    return IsOpen();
  }
  LockTry TryLock(std::error_code& error) {
    if (Faulted("lock")) {
      error = ErrnoError(errno);
      return LockTry::Failed;
    }
    OVERLAPPED at;
    ZeroMemory(&at, sizeof at);
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return LockTry::Taken;
    const DWORD reason = GetLastError();
    if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return LockTry::Held;
    error = Win32Error(reason);
    return LockTry::Failed;
  }
  // The lock file of Windows cannot be removed while it is open.
  bool StillNamedBy(const std::string&, std::error_code&) { return true; }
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
  bool Open(const std::string& path, bool create, std::error_code& error) {
    if (Faulted("open")) {
      error = ErrnoError(errno);
      return false;
    }
    if (!create) {
      fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) error = ErrnoError(errno);
      return IsOpen();
    }
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) {
      // Another user's lock file can be locked read-only; when there is none
      // the directory refused to make it, and that is the reason.
      const int reason = errno;
      fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) errno = errno == ENOENT ? reason : errno;
    }
    if (fd < 0) error = ErrnoError(errno);
    return IsOpen();
  }
  LockTry TryLock(std::error_code& error) {
    if (Faulted("lock")) {
      error = ErrnoError(errno);
      return LockTry::Failed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::Taken;
    const int reason = errno;
    if (reason == EWOULDBLOCK || reason == EINTR) return LockTry::Held;
    error = ErrnoError(reason);
    return LockTry::Failed;
  }
  // True when path still names the file that is locked; false when it was
  // removed or replaced meanwhile (the lock is then taken anew).
  bool StillNamedBy(const std::string& path, std::error_code& error) {
    struct stat locked, named;
    if (Faulted("stat") || fstat(fd, &locked) != 0) {
      error = ErrnoError(errno);
      return false;
    }
    if (stat(path.c_str(), &named) != 0) return false;
    return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
  }
  void Unlock() { flock(fd, LOCK_UN); }
  void Close() {
    close(fd);
    fd = -1;
  }
};
#endif

namespace {

// Takes the lock of one file into impl (see FileLock): opened, locked, and
// then checked to be still the file at path, all until deadline.
bool LockOne(FileLock::Impl& impl, const std::string& path, bool create,
             std::chrono::steady_clock::time_point deadline, std::error_code& error);

}  // namespace

FileLock::FileLock() = default;
FileLock::~FileLock() { Release(); }

namespace {

bool LockOne(FileLock::Impl& impl, const std::string& path, bool create,
             std::chrono::steady_clock::time_point deadline, std::error_code& error) {
  for (;;) {
    if (!impl.Open(path, create, error)) return false;
    for (;;) {
      const LockTry attempt = impl.TryLock(error);
      if (attempt == LockTry::Taken) break;
      const bool waitedEnough = attempt == LockTry::Held && std::chrono::steady_clock::now() >= deadline;
      if (waitedEnough) error = std::make_error_code(std::errc::resource_unavailable_try_again);
      if (attempt == LockTry::Failed || waitedEnough) {
        impl.Close();
        return false;
      }
      PauseBeforeRetry();
    }
    error.clear();
    if (impl.StillNamedBy(path, error)) return true;
    impl.Unlock();
    impl.Close();
    if (error) return false;
    if (!create && !PathExists(path)) return true;  // gone: nothing left to lock
    if (std::chrono::steady_clock::now() >= deadline) {
      error = std::make_error_code(std::errc::resource_unavailable_try_again);
      return false;
    }
  }
}

}  // namespace

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait, std::error_code& error) {
  Release();
  auto impl = std::make_unique<Impl>();
  if (!LockOne(*impl, path, true, std::chrono::steady_clock::now() + wait, error)) return false;
  held_.push_back(std::move(impl));
  return true;
}

bool FileLock::AcquireAlso(const std::string& path, std::chrono::milliseconds wait, std::error_code& error) {
#ifdef _WIN32
  (void)path;
  (void)wait;
  (void)error;
  return true;
#else
  auto impl = std::make_unique<Impl>();
  switch (LookFor(path, error)) {
    case Presence::Absent: return true;
    case Presence::Unknown: return false;
    case Presence::Present: break;
  }
  if (!LockOne(*impl, path, false, std::chrono::steady_clock::now() + wait, error)) return false;
  if (impl->IsOpen()) held_.push_back(std::move(impl));
  return true;
#endif
}

void FileLock::Release() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    (*it)->Unlock();
    (*it)->Close();
  }
  held_.clear();
}

bool FileLock::Held() const { return !held_.empty(); }

}  // namespace platform

}  // namespace wendax
