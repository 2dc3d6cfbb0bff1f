// The file services of Windows: full paths (GetFullPathNameW), presence,
// directories, the flush to the disk, renames with MoveFileExW (write-through;
// replacing or never replacing), file identity by volume and file index, the
// look at an export's target, and new files that take over the access list
// of the file they replace. Every call is counted through file_calls.h, and
// every path goes to the wide calls (wide_text.h): a UTF-8 name keeps all its
// letters, whatever the system's code page.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// windows.h maps ReplaceFile to ReplaceFileA; platform::ReplaceFile is ours.
#undef ReplaceFile

#include "platform/file_calls.h"
#include "platform/platform_parts.h"
#include "platform/wide_text.h"

namespace wendax {

namespace platform {

using namespace parts;

namespace {

// The path for a wide call; false (and errno EILSEQ) for a name that is not
// valid UTF-8.
bool Wide(const std::string& path, std::wstring& wide) {
  std::error_code error;
  if (WidePath(path, wide, error)) return true;
  errno = error.value();
  return false;
}

// The attributes of the file at path; INVALID_FILE_ATTRIBUTES with the
// reason in GetLastError (ERROR_NO_UNICODE_TRANSLATION for a name that is not
// UTF-8).
DWORD AttributesOf(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, wide)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return INVALID_FILE_ATTRIBUTES;
  }
  return GetFileAttributesW(wide.c_str());
}

}  // namespace

std::string FullPath(const std::string& path) {
  std::wstring wide;
  if (path.empty() || !Wide(path, wide)) return std::string();
  wchar_t buffer[260];
  const DWORD n = GetFullPathNameW(wide.c_str(), sizeof buffer / sizeof buffer[0], buffer, nullptr);
  std::string full;
  if (n == 0 || n >= sizeof buffer / sizeof buffer[0] || !Utf8FromWide(std::wstring_view(buffer, n), full)) {
    return std::string();
  }
  return full;
}

namespace parts {

bool RemoveName(const std::string& path) {
  std::wstring wide;
  return Wide(path, wide) && _wremove(wide.c_str()) == 0;
}

// The reasons a file call of Windows gives, as the errno values that the C
// runtime uses for the same causes, so that every reason reads alike.
std::error_code Win32Error(unsigned long code) {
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
    case ERROR_NO_UNICODE_TRANSLATION: return ErrnoError(EILSEQ);
    default: return ErrnoError(EIO);
  }
}

// What a new file takes over from the file it is to replace.
struct Original {
  bool exists = false;
  std::wstring path;
};

std::shared_ptr<const Original> LookAt(const std::string& like) {
  auto looked = std::make_shared<Original>();
  Original& original = *looked;
  original.exists = !like.empty() && Wide(like, original.path) &&
                   GetFileAttributesW(original.path.c_str()) != INVALID_FILE_ATTRIBUTES;
  return looked;
}

// Creates name, never an existing file.
int CreateExclusive(const std::string& name, const Original&) {
  if (Faulted("open")) return -1;
  std::wstring wide;
  if (!Wide(name, wide)) return -1;
  return _wopen(wide.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}

// Gives the new file the access list of the original: the list is what
// decides who may read a file on Windows. When it cannot be copied the new
// file keeps the one it inherited from its directory, as any new file.
bool TakeAttributes(const Original& original, int, const std::string& name, std::error_code&) {
  std::wstring wideName;
  if (!original.exists || !Wide(name, wideName)) return true;
  DWORD needed = 0;
  GetFileSecurityW(original.path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return true;
  std::vector<char> descriptor(needed);
  if (GetFileSecurityW(original.path.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed)) {
    SetFileSecurityW(wideName.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
  }
  return true;
}

std::FILE* StreamOf(int fd) { return _fdopen(fd, "w+b"); }

void Discard(int fd, const std::string& name) {
  _close(fd);
  RemoveName(name);
}

bool MakeOwnerOnly(std::FILE*, std::error_code&) { return true; }

bool OwnedByOtherUser(const std::string&) { return false; }

bool IsOwnRegularFile(const std::string& path) {
  if (Faulted("stat")) return false;
  const DWORD attributes = AttributesOf(path);
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0;
}

}  // namespace parts

Presence LookFor(const std::string& path, std::error_code& error) {
  if (Faulted("stat")) {
    error = ErrnoError(errno);
    return Presence::Unknown;
  }
  if (AttributesOf(path) != INVALID_FILE_ATTRIBUTES) return Presence::Present;
  const DWORD reason = GetLastError();
  if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) return Presence::Absent;
  error = reason == ERROR_NO_UNICODE_TRANSLATION ? Win32Error(reason) : ErrnoError(EIO);
  return Presence::Unknown;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names, std::error_code& error) {
  names.clear();
  if (Faulted("readdir")) {
    error = ErrnoError(errno);
    return false;
  }
  std::wstring pattern;
  if (!Wide(directory + "\\*", pattern)) {
    error = ErrnoError(errno);
    return false;
  }
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    error = ErrnoError(GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : ENOENT);
    return GetLastError() == ERROR_FILE_NOT_FOUND;
  }
  do {
    // A name with a lone surrogate has no UTF-8 spelling: no call of ours
    // could reach it, so it is not listed.
    std::string name;
    if (Utf8FromWide(found.cFileName, name) && name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return true;
}

// The user's temporary directory on Windows is theirs alone already.
bool MakeDirectory(const std::string& directory, std::error_code& error, bool /*ownerOnly*/) {
  if (Faulted("mkdir")) {
    error = ErrnoError(errno);
    return false;
  }
  std::wstring wide;
  if (!Wide(directory, wide)) {
    error = ErrnoError(errno);
    return false;
  }
  if (CreateDirectoryW(wide.c_str(), nullptr)) return true;
  error = GetLastError() == ERROR_ALREADY_EXISTS ? ErrnoError(EEXIST) : ErrnoError(ENOENT);
  return false;
}

// The access list is not looked at: a file of the user's profile is the
// user's.
Privacy PrivacyOf(std::FILE*, std::error_code&) { return Privacy::Private; }

bool FlushToDisk(std::FILE* stream) {
  if (!FlushStream(stream) || Faulted("fsync")) return false;
  return _commit(_fileno(stream)) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later) {
  later = LaterFailure();
  if (Faulted("rename")) {
    error = ErrnoError(errno);
    return false;
  }
  std::wstring wideFrom, wideTo;
  if (!Wide(from, wideFrom) || !Wide(to, wideTo)) {
    error = ErrnoError(errno);
    return false;
  }
  if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  error = Win32Error(GetLastError());
  return false;
}

bool MoveToFreeName(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later) {
  later = LaterFailure();
  if (Faulted("rename")) {
    error = ErrnoError(errno);
    return false;
  }
  std::wstring wideFrom, wideTo;
  if (!Wide(from, wideFrom) || !Wide(to, wideTo)) {
    error = ErrnoError(errno);
    return false;
  }
  if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  error = Win32Error(GetLastError());
  return false;
}

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  std::wstring wide;
  if (path.empty() || Faulted("stat") || !Wide(path, wide)) return identity;
  HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    identity.exists = true;
    identity.isDirectory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.volume = info.dwVolumeSerialNumber;
    identity.index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    identity.names = info.nNumberOfLinks;
  }
  CloseHandle(handle);
  return identity;
}

std::string LinkTarget(const std::string& path) {
  return path;
}

TargetCheck CheckTarget(const std::string& path) {
  TargetCheck check;
  using Verdict = TargetCheck::Verdict;
  if (Faulted("stat")) {
    check.error = ErrnoError(errno);
    return check;
  }
  std::wstring wide;
  if (!Wide(path, wide)) {
    check.error = ErrnoError(errno);
    return check;
  }
  const DWORD attributes = GetFileAttributesW(wide.c_str());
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
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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
}

}  // namespace platform

}  // namespace wendax
