// Memory hints of POSIX systems: on Linux, large buffers ask for
// transparent huge pages, which the kernel grants where it is set to do so
// on request, and parts done with go back to the kernel.
#include "platform/platform.h"

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace wendax {

namespace platform {

namespace {

#if defined(__linux__)
// Gives the kernel advice on the whole pages inside [data, data + size); the
// pages the range only touches at its ends are left alone. Only a hint: a
// kernel that refuses it leaves the memory as it was.
void AdviseWholePages(const void* data, size_t size, int advice) {
  const long page = sysconf(_SC_PAGESIZE);
  if (data == nullptr || page <= 0) return;
  const uintptr_t mask = static_cast<uintptr_t>(page) - 1;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + mask) & ~mask;
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~mask;
  if (end > begin) static_cast<void>(madvise(reinterpret_cast<void*>(begin), end - begin, advice));
}
#endif

}  // namespace

void PreferLargePages(const void* data, size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (size >= kLargeBuffer) AdviseWholePages(data, size, MADV_HUGEPAGE);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

void GiveBackPages(char* data, size_t size) {
#if defined(__linux__) && defined(MADV_DONTNEED)
  // Private anonymous memory given back reads as zero when touched again.
  AdviseWholePages(data, size, MADV_DONTNEED);
#else
  static_cast<void>(data);
  static_cast<void>(size);
#endif
}

}  // namespace platform

}  // namespace wendax
