// Faults of the file system made on demand, for the tests of what a failure
// or a killed process leaves behind (POSIX only): a file size limit makes a
// write fail as on a full disk, or makes the system kill the process at an
// exact byte of whatever it writes.
#pragma once

#ifndef _WIN32

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdio>
#include <functional>

namespace wendax {

namespace file_faults {

// While alive, no file of the process may grow beyond `limit` bytes: a write
// past it fails with EFBIG (the signal it would raise is ignored), as a write
// to a full disk fails.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(size_t limit) {
    previousSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = static_cast<rlim_t>(limit);
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Active() const { return active_; }

 private:
  rlimit saved_{};
  void (*previousSignal_)(int) = SIG_DFL;
  bool active_ = false;
};

// Runs body in a child process that the system kills (SIGXFSZ) at its first
// write past `limit` bytes of any file, in the middle of whatever it writes.
// True when the child was killed so; false when it ended on its own.
inline bool RunKilledPastFileSize(size_t limit, const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = static_cast<rlim_t>(limit);
    setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    body();
    _exit(0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

}  // namespace file_faults

}  // namespace wendax

#endif  // _WIN32
