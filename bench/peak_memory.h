// Peak resident memory of the benchmark process, for the memory budgets.
#pragma once

#ifndef _WIN32
#include <sys/resource.h>
#endif

// The process's peak resident set in megabytes (getrusage; kilobytes on
// Linux); 0 where the system does not tell.
inline double PeakRssMegabytes() {
#ifndef _WIN32
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) == 0) return static_cast<double>(usage.ru_maxrss) / 1024.0;
#endif
  return 0.0;
}
