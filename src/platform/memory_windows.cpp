// Memory hints of Windows: large pages need a privilege that a user's
// process does not hold, so the hint is taken and nothing changes.
#include "platform/platform.h"

namespace wendax {

namespace platform {

void PreferLargePages(const void*, size_t) {}

void GiveBackPages(char*, size_t) {}

}  // namespace platform

}  // namespace wendax
