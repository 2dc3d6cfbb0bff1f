// Locks of POSIX systems: flock on an open file (so a second lock on the same
// file waits even inside one process, and the system drops it when the
// process ends), the check that the path still names the locked file by
// device and inode, and a recursive mutex.
#include "platform/platform.h"

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

using namespace parts;

void parts::PauseBeforeRetry() { std::this_thread::sleep_for(kLockPoll); }

bool FileLock::Impl::Open(const std::string& path, bool create, std::error_code& error) {
  if (Faulted("open")) {
    error = ErrnoError(errno);
    return false;
  }
  int fd = -1;
  if (!create) {
    fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  } else {
    fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EACCES) {
      // Another user's lock file can be locked read-only; when there is none
      // the directory refused to make it, and that is the reason.
      const int reason = errno;
      fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) errno = errno == ENOENT ? reason : errno;
    }
  }
  if (fd < 0) error = ErrnoError(errno);
  handle = fd;
  writable = fd >= 0 && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR;
  noted = false;
  return IsOpen();
}

namespace {

// The most a lock file holds: a process id and a line end.
constexpr off_t kMostNoted = 24;

}  // namespace

void FileLock::Impl::NoteHolder() {
  const int fd = static_cast<int>(handle);
  struct stat file;
  if (!writable || fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_nlink != 1 ||
      file.st_uid != geteuid() || file.st_size > kMostNoted) {
    return;
  }
  const std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) != 0) return;
  noted = pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
}

void FileLock::Impl::ClearHolder() {
  if (noted && ftruncate(static_cast<int>(handle), 0) == 0) noted = false;
}

long LockHolder(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat file;
  char text[kMostNoted + 1] = {};
  ssize_t got = -1;
  if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) got = pread(fd, text, kMostNoted, 0);
  close(fd);
  long pid = 0;
  ssize_t i = 0;
  for (; i < got && text[i] >= '0' && text[i] <= '9' && pid < 100000000; ++i) pid = pid * 10 + (text[i] - '0');
  return i > 0 && i < got && text[i] == '\n' ? pid : 0;
}

LockTry FileLock::Impl::TryLock(std::error_code& error) {
  if (Faulted("lock")) {
    error = ErrnoError(errno);
    return LockTry::Failed;
  }
  if (flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return LockTry::Taken;
  const int reason = errno;
  if (reason == EWOULDBLOCK || reason == EINTR) return LockTry::Held;
  error = ErrnoError(reason);
  return LockTry::Failed;
}

bool FileLock::Impl::StillNamedBy(const std::string& path, std::error_code& error) {
  struct stat locked, named;
  if (Faulted("stat") || fstat(static_cast<int>(handle), &locked) != 0) {
    error = ErrnoError(errno);
    return false;
  }
  if (stat(path.c_str(), &named) != 0) return false;
  return locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}

void FileLock::Impl::Unlock() { flock(static_cast<int>(handle), LOCK_UN); }

void FileLock::Impl::Close() {
  close(static_cast<int>(handle));
  handle = -1;
}

bool FileLock::AcquireAlso(const std::string& path, std::chrono::milliseconds wait, std::error_code& error) {
  auto impl = std::make_unique<Impl>();
  switch (LookFor(path, error)) {
    case Presence::Absent: return true;
    case Presence::Unknown: return false;
    case Presence::Present: break;
  }
  if (!LockOne(*impl, path, false, std::chrono::steady_clock::now() + wait, error)) return false;
  if (impl->IsOpen()) held_.push_back(std::move(impl));
  return true;
}

// ---- Recursive lock ----------------------------------------------------------------

struct RecursiveLock::Impl {
  std::recursive_mutex mutex;
};
RecursiveLock::RecursiveLock() : impl_(new Impl) {}
RecursiveLock::~RecursiveLock() = default;
void RecursiveLock::Lock() { impl_->mutex.lock(); }
void RecursiveLock::Unlock() { impl_->mutex.unlock(); }

}  // namespace platform

}  // namespace wendax
