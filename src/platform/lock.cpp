// Exclusive file locks on every system: a lock is taken, tried again until
// its time is up, and checked to be still on the file its path names (see
// FileLock). The system's own calls are in lock_posix.cpp and
// lock_windows.cpp.
#include "platform/platform.h"

#include <chrono>
#include <memory>

#include "platform/platform_parts.h"

namespace wendax {

namespace platform {

using namespace parts;

bool parts::LockOne(FileLock::Impl& impl, const std::string& path, bool create,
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

FileLock::FileLock() = default;
FileLock::~FileLock() { Release(); }

bool FileLock::Acquire(const std::string& path, std::chrono::milliseconds wait, std::error_code& error) {
  Release();
  auto impl = std::make_unique<Impl>();
  if (!LockOne(*impl, path, true, std::chrono::steady_clock::now() + wait, error)) return false;
  impl->NoteHolder();
  held_.push_back(std::move(impl));
  return true;
}

void FileLock::Release() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    (*it)->ClearHolder();
    (*it)->Unlock();
    (*it)->Close();
  }
  held_.clear();
}

bool FileLock::Held() const { return !held_.empty(); }

}  // namespace platform

}  // namespace wendax
