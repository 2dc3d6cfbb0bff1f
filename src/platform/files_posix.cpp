// The file services of POSIX systems: paths, presence, directories, the
// flush to the disk, renames that replace in one step or never replace,
// file identity, links, the look at an export's target, and new files that
// take over owner, group, permissions and extended attributes (POSIX ACLs
// among them) of the file they replace. Every call is counted through
// file_calls.h.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "platform/file_calls.h"
#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

using namespace parts;

bool EnvironmentValue(const char* name, std::string& value) {
  const char* set = std::getenv(name);
  value = set != nullptr ? set : "";
  return set != nullptr;
}

std::string FullPath(const std::string& path) {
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
}

namespace {

// The directory part of path ("." when it has none).
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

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
  later.step = LaterFailure::Step::DirectoryFlush;
  later.what = "the directory " + directory + " could not be flushed to the disk";
  later.reason = ErrnoError(errno);
}

}  // namespace

namespace parts {

// What a new file takes over from the file it is to replace.
struct Original {
  bool exists = false;
  std::string path;
  struct stat attributes;
};

std::shared_ptr<const Original> LookAt(const std::string& like) {
  auto looked = std::make_shared<Original>();
  Original& original = *looked;
  original.path = like;
  original.exists = !like.empty() && !Faulted("stat") && stat(like.c_str(), &original.attributes) == 0;
  return looked;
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

bool RemoveName(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool MakeOwnerOnly(std::FILE* stream, std::error_code& error) {
  const int fd = fileno(stream);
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
  return true;
}

bool OwnedByOtherUser(const std::string& path) {
  struct stat there;
  return stat(path.c_str(), &there) == 0 && there.st_uid != geteuid();
}

bool IsOwnRegularFile(const std::string& path) {
  struct stat st;
  if (Faulted("stat") || lstat(path.c_str(), &st) != 0) return false;  // nothing there, or nothing to be sure of
  return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

}  // namespace parts

Presence LookFor(const std::string& path, std::error_code& error) {
  if (Faulted("stat")) {
    error = ErrnoError(errno);
    return Presence::Unknown;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0) return Presence::Present;
  if (errno == ENOENT || errno == ENOTDIR) return Presence::Absent;
  error = ErrnoError(errno);
  return Presence::Unknown;
}

bool ListDirectory(const std::string& directory, std::vector<std::string>& names, std::error_code& error) {
  names.clear();
  if (Faulted("readdir")) {
    error = ErrnoError(errno);
    return false;
  }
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
}

bool MakeDirectory(const std::string& directory, std::error_code& error, bool ownerOnly) {
  if (Faulted("mkdir")) {
    error = ErrnoError(errno);
    return false;
  }
  if (mkdir(directory.c_str(), ownerOnly ? 0700 : 0777) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  // The new entry is in the parent: "a/b/" names b in a.
  std::string name = directory;
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  LaterFailure flushed;
  FlushDirectoryOf(name, flushed);
  if (!flushed) return true;
  error = flushed.reason;
  return false;
}

Privacy PrivacyOf(std::FILE* stream, std::error_code& error) {
  struct stat st;
  if (Faulted("fstat") || fstat(fileno(stream), &st) != 0) {
    error = ErrnoError(errno);
    return Privacy::Unknown;
  }
  if (st.st_uid != geteuid()) return Privacy::OtherOwner;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0) return Privacy::OpenToOthers;
  return Privacy::Private;
}

bool FlushToDisk(std::FILE* stream) {
  if (!FlushStream(stream) || Faulted("fsync")) return false;
  return fsync(fileno(stream)) == 0;
}

bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later) {
  later = LaterFailure();
  if (Faulted("rename")) {
    error = ErrnoError(errno);
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  FlushDirectoryOf(to, later);
  return true;
}

bool MoveToFreeName(const std::string& from, const std::string& to, std::error_code& error, LaterFailure& later) {
  later = LaterFailure();
  if (Faulted("rename")) {
    error = ErrnoError(errno);
    return false;
  }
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
    LaterFailure removal;
    if (unlink(from.c_str()) != 0) {
      removal.step = LaterFailure::Step::TemporaryRemoval;
      removal.what = "the temporary file " + from + " could not be removed";
      removal.reason = ErrnoError(errno);
    }
    // The new name is flushed whatever became of the old one; a flush that
    // fails is the graver news.
    FlushDirectoryOf(to, later);
    if (!later) later = removal;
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
}

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  if (path.empty() || Faulted("stat")) return identity;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return identity;
  identity.exists = true;
  identity.isDirectory = S_ISDIR(st.st_mode);
  identity.volume = static_cast<uint64_t>(st.st_dev);
  identity.index = static_cast<uint64_t>(st.st_ino);
  identity.names = static_cast<uint64_t>(st.st_nlink);
  return identity;
}

std::string LinkTarget(const std::string& path) {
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
}

TargetCheck CheckTarget(const std::string& path) {
  TargetCheck check;
  using Verdict = TargetCheck::Verdict;
  if (Faulted("stat")) {
    check.error = ErrnoError(errno);
    return check;
  }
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
}

}  // namespace platform

}  // namespace wendax
