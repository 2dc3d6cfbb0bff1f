// Locks of Windows: LockFileEx on the lock file (the system drops it when the
// process ends; a lock file cannot be removed while it is open, so the path
// always names the locked file), and a critical section as the recursive
// lock. Table files themselves are not locked here.
#include "platform/platform.h"

#include <cerrno>

#include <windows.h>

#include "platform/platform_parts.h"
#include "platform/wide_text.h"

namespace wendax {

namespace platform {

using namespace parts;

namespace {
HANDLE HandleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

void parts::PauseBeforeRetry() { Sleep(static_cast<DWORD>(kLockPoll.count())); }

bool FileLock::Impl::Open(const std::string& path, bool create, std::error_code& error) {
  if (Faulted("open")) {
    error = ErrnoError(errno);
    return false;
  }
  std::wstring wide;
  if (!WidePath(path, wide, error)) return false;
  HANDLE opened = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              create ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (opened == INVALID_HANDLE_VALUE) error = Win32Error(GetLastError());
  handle = reinterpret_cast<intptr_t>(opened);
  return IsOpen();
}

LockTry FileLock::Impl::TryLock(std::error_code& error) {
  if (Faulted("lock")) {
    error = ErrnoError(errno);
    return LockTry::Failed;
  }
  OVERLAPPED at;
  ZeroMemory(&at, sizeof at);
  if (LockFileEx(HandleOf(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
    return LockTry::Taken;
  }
  const DWORD reason = GetLastError();
  if (reason == ERROR_LOCK_VIOLATION || reason == ERROR_IO_PENDING) return LockTry::Held;
  error = Win32Error(reason);
  return LockTry::Failed;
}

// The lock file of Windows cannot be removed while it is open.
bool FileLock::Impl::StillNamedBy(const std::string&, std::error_code&) { return true; }

void FileLock::Impl::Unlock() {
  OVERLAPPED at;
  ZeroMemory(&at, sizeof at);
  UnlockFileEx(HandleOf(handle), 0, 1, 0, &at);
}

void FileLock::Impl::Close() {
  CloseHandle(HandleOf(handle));
  handle = -1;
}

bool FileLock::AcquireAlso(const std::string&, std::chrono::milliseconds, std::error_code&) { return true; }

// A lock of Windows keeps others from reading the locked bytes, so no id is
// noted there.
void FileLock::Impl::NoteHolder() {}
void FileLock::Impl::ClearHolder() {}
long LockHolder(const std::string&) { return 0; }

// ---- Recursive lock ----------------------------------------------------------------

struct RecursiveLock::Impl {
  CRITICAL_SECTION section;
};
RecursiveLock::RecursiveLock() : impl_(new Impl) { InitializeCriticalSection(&impl_->section); }
RecursiveLock::~RecursiveLock() { DeleteCriticalSection(&impl_->section); }
void RecursiveLock::Lock() { EnterCriticalSection(&impl_->section); }
void RecursiveLock::Unlock() { LeaveCriticalSection(&impl_->section); }

}  // namespace platform

}  // namespace wendax
