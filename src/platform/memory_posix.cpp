// Memory hints of POSIX systems: on Linux, large buffers ask for
// transparent huge pages, which the kernel grants where it is set to do so
// on request, and parts done with go back to the kernel.
#include "platform/platform.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace wendax {

namespace platform {

void PreferLargePages(const void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (data == nullptr || size < kLargeBuffer) return;
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return;
  const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + mask) & ~mask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~mask;
  // Only a hint: a kernel that refuses it leaves the memory as it was.
  if (end > begin) static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE));
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

void GiveBackPages(char* data, size_t size) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  const long page = sysconf(_SC_PAGESIZE);
  if (data == nullptr || page <= 0) return;
  const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + mask) & ~mask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~mask;
  // Private anonymous memory given back reads as zero when touched again.
  if (end > begin) static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED));
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace platform

}  // namespace wendax
